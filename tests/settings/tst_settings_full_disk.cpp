#include "settings/json_format.h"
#include "settings/records.h"
#include "settings/settings_store.h"
#include "support/small_tmpfs.h"
#include "support/stdout_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using nlohmann::ordered_json;

namespace {

constexpr qint64 DISK_SIZE = 256 * 1024;

// A file of an older start: no client_id, so loading it writes it back at once.
const QByteArray FILE_WITHOUT_ID = R"({"monitor": "all", "stay_on_top": false, "hover_fade": true, "monitors": {}})";

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

AppSettings with_id(const char* id)
{
    AppSettings settings = DEFAULT_SETTINGS;
    settings["client_id"] = id;
    return settings;
}

// A record of ten full displays, larger than the room left in the "part of the record" case.
AppSettings large_record()
{
    AppSettings settings = with_id("new");
    for (int i = 0; i < 10; ++i)
        settings["monitors"][std::to_string(i)] = DEFAULT_MONITOR_SETTINGS;
    return settings;
}

} // namespace

class TestSettingsFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void full_disk_never_costs_the_old_file_data();
    void full_disk_never_costs_the_old_file();
};

void TestSettingsFullDisk::full_disk_never_costs_the_old_file_data()
{
    QTest::addColumn<QByteArray>("old_file"); // null: there is no file yet
    QTest::addColumn<qint64>("free_bytes");
    QTest::addColumn<bool>("by_load"); // load_settings writes the file, else save_settings of large_record()
    QTest::addColumn<bool>("saved");

    const QByteArray old_with_id = QByteArray::fromStdString(format_settings_json(with_id("old").json()));
    QTest::newRow("no space at all: start-up saves a file without client_id")
        << FILE_WITHOUT_ID << qint64(0) << true << false;
    QTest::newRow("space for part of the record") << old_with_id << qint64(8192) << false << false;
    QTest::newRow("first start on a full disk") << QByteArray() << qint64(0) << true << false;
    // The same disk with room enough: the failures above are the disk's, not the fixture's.
    QTest::newRow("room enough") << old_with_id << qint64(64 * 1024) << false << true;
}

void TestSettingsFullDisk::full_disk_never_costs_the_old_file()
{
    QFETCH(QByteArray, old_file);
    QFETCH(qint64, free_bytes);
    QFETCH(bool, by_load);
    QFETCH(bool, saved);

    SmallTmpfs disk(DISK_SIZE);
    if (!disk.is_mounted())
        QSKIP(qPrintable(QStringLiteral("needs a small tmpfs, which needs root or an unprivileged user namespace: %1")
                             .arg(disk.error())));
    const QString folder = disk.path() + QStringLiteral("/Veltrino");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/clock_settings.json");
    if (!old_file.isNull())
        QVERIFY(write_file(path, old_file));
    QVERIFY2(disk.fill_leaving(free_bytes), qPrintable(disk.error()));
    QVERIFY(std::string(format_settings_json(large_record().json())).size() > 12 * 1024);

    StdoutCapture out;
    QVERIFY(out.is_active());
    AppSettings record;
    bool result = false;
    if (by_load) {
        record = load_settings(path);
    } else {
        record = large_record();
        result = save_settings(record, path);
    }
    const QStringList lines = out.take_lines();

    if (saved) {
        QVERIFY(result);
        QCOMPARE(lines, QStringList{});
        QCOMPARE(read_file(path), QByteArray::fromStdString(format_settings_json(record.json())));
    } else {
        QVERIFY(!result);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Settings save error: ") + path + QStringLiteral(": "))
                     && lines[0].endsWith(QStringLiteral("No space left on device")),
                 qPrintable(lines[0]));
        QCOMPARE(QFileInfo::exists(path), !old_file.isNull());
        QCOMPARE(read_file(path), old_file);
    }
    if (by_load) {
        // The program goes on with the settings it read and an id, though it could not keep them.
        QCOMPARE(QString::fromStdString(record.json().value("client_id", std::string())).size(), 36);
        QCOMPARE(record.json().value("monitor", std::string()), old_file.isNull() ? "primary" : "all");
    }
    // Neither a temporary file nor a moved-aside copy is left behind.
    const QStringList expected
        = QFileInfo::exists(path) ? QStringList{QStringLiteral("clock_settings.json")} : QStringList{};
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), expected);
}

int main(int argc, char** argv)
{
    SmallTmpfs::prepare();
    QCoreApplication app(argc, argv);
    TestSettingsFullDisk test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings_full_disk.moc"
