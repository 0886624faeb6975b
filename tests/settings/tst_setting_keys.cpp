/*
 * Checks how typed keys read and write settings records: at compile time that a record takes no
 * key of another kind, at run time what a lookup gives for stored, missing and oddly typed values.
 * The table-driven tests parse a JSON text into a MonitorSettings, read it through the key
 * functions and compare the results. value_or_default hands back the JSON value as it stands,
 * while read_setting converts it to the key's C++ type, so each has its own table. Nothing here
 * touches the disk.
 */
#include "settings/records.h"
#include "settings/setting_keys.h"

#include <QTest>

#include <type_traits>

using nlohmann::ordered_json;

// The whole settings record and a display's record do not stand in for each other, and a key
// of one kind cannot be looked up in a record of the other.
static_assert(!std::is_convertible_v<const AppSettings&, const MonitorSettings&>);
static_assert(!std::is_convertible_v<const AppSettings&, MonitorSettings>);
static_assert(!std::is_convertible_v<const MonitorSettings&, AppSettings>);
// The requires expression turns a call that would not compile into false, so a forbidden pairing
// can be asserted instead of breaking the build.
template <typename Record, typename Key>
concept readable_with = requires(const Record& record, Key key)
{
    value_or_default(record, key);
};
// The accepted pairings are asserted as well, since the two refusals below would also hold if
// value_or_default took nothing at all.
static_assert(readable_with<AppSettings, AppKey> && readable_with<MonitorSettings, MonitorKey>);
static_assert(!readable_with<AppSettings, MonitorKey>);
static_assert(!readable_with<MonitorSettings, AppKey>);

namespace {

// dump() without an indent gives one line without spaces, in the insertion order ordered_json
// keeps, so comparing these texts checks key order as well as values.
QByteArray compact(const ordered_json& value)
{
    return QByteArray::fromStdString(value.dump());
}

} // namespace

class TestSettingKeys : public QObject
{
    Q_OBJECT

private slots:
    void reads_stored_value_or_default_data();
    void reads_stored_value_or_default();
    void stored_value_is_null_when_missing();
    void set_value_keeps_key_order();
    void reads_as_the_key_type_data();
    void reads_as_the_key_type();
};

void TestSettingKeys::reads_stored_value_or_default_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("font_size");
    QTest::addColumn<QByteArray>("ical_urls");

    QTest::newRow("stored") << QByteArray(R"({"font_size": 30, "ical_urls": ["a"]})") << QByteArray("30")
                            << QByteArray(R"(["a"])");
    QTest::newRow("stored of another type")
        << QByteArray(R"({"font_size": "big"})") << QByteArray(R"("big")") << QByteArray("null");
    QTest::newRow("missing reads the default") << QByteArray("{}") << QByteArray("24") << QByteArray("null");
    // A stored null counts as present: the result is null and not the default 24.
    QTest::newRow("stored null is stored")
        << QByteArray(R"({"font_size": null})") << QByteArray("null") << QByteArray("null");
    // A list has no keys, so it reads like an empty record and gives 24 instead of throwing.
    QTest::newRow("not a record") << QByteArray("[1, 2]") << QByteArray("24") << QByteArray("null");
}

void TestSettingKeys::reads_stored_value_or_default()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, font_size);
    QFETCH(QByteArray, ical_urls);

    const MonitorSettings monitor = ordered_json::parse(record.toStdString());
    QCOMPARE(compact(value_or_default(monitor, keys::FONT_SIZE)), font_size);
    // A key of older versions has no default.
    QCOMPARE(compact(value_or_default(monitor, keys::ICAL_URLS)), ical_urls);
}

void TestSettingKeys::stored_value_is_null_when_missing()
{
    const AppSettings settings(ordered_json{{"hover_fade", true}});
    QVERIFY(stored_value(settings, keys::HOVER_FADE));
    // The result is a pointer, so a missing key (nullptr) can be told from a stored JSON null.
    QCOMPARE(stored_value(settings, keys::STAY_ON_TOP), nullptr);
    QCOMPARE(compact(value_or_default(settings, keys::STAY_ON_TOP)), QByteArray("true"));

    // A clock's keys default to the default clock's values.
    const ClockEntry clock = ordered_json::object();
    QCOMPARE(compact(value_or_default(clock, keys::TIMEZONE)), QByteArray(R"("local")"));
    QCOMPARE(stored_value(clock, keys::LABEL), nullptr);
}

void TestSettingKeys::set_value_keeps_key_order()
{
    MonitorSettings record = ordered_json{{"font_size", 10}, {"position", "top-left"}};
    // An existing key is replaced where it stands and a new one goes to the end: font_size stays
    // first with 30, and padding follows position.
    set_value(record, keys::FONT_SIZE, 30);
    set_value(record, keys::PADDING, 5);
    QCOMPARE(compact(record), QByteArray(R"({"font_size":30,"position":"top-left","padding":5})"));

    // A new AppSettings carries no defaults of its own, so one set_value leaves a record of one
    // key.
    AppSettings settings;
    set_value(settings, keys::MONITOR, "all");
    QCOMPARE(compact(settings.json()), QByteArray(R"({"monitor":"all"})"));
}

void TestSettingKeys::reads_as_the_key_type_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("font_bold");
    QTest::addColumn<long long>("padding");
    QTest::addColumn<double>("ical_interval");
    QTest::addColumn<QString>("separator");

    QTest::newRow("missing: the defaults") << QByteArray("{}") << true << 15LL << 5.0 << "------";
    QTest::newRow("stored as the type") << QByteArray(
        R"({"font_bold": false, "padding": 4, "ical_interval": 2.5, "separator": " - "})")
                                        << false << 4LL << 2.5 << " - ";
    // The readers of value_readers.h: truth of any value, whole numbers from text, and a value
    // that cannot be read falls back on the default.
    QTest::newRow("stored as other types")
        << QByteArray(R"({"font_bold": 0, "padding": " 7 ", "ical_interval": "x", "separator": 3})") << false << 7LL
        << 5.0 << "3";
    // Any non-empty text is true, 900.9 is cut to 900 and not rounded to 901, and 0 is kept:
    // read_setting does not clamp to a range. The missing separator reads its default.
    QTest::newRow("fraction cut, outside the dialog's range as stored")
        << QByteArray(R"({"font_bold": "yes", "padding": 900.9, "ical_interval": 0})") << true << 900LL << 0.0
        << "------";
}

void TestSettingKeys::reads_as_the_key_type()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, font_bold);
    QFETCH(long long, padding);
    QFETCH(double, ical_interval);
    QFETCH(QString, separator);

    const MonitorSettings monitor = ordered_json::parse(record.toStdString());
    QCOMPARE(read_setting(monitor, keys::FONT_BOLD), font_bold);
    QCOMPARE(read_setting(monitor, keys::PADDING), padding);
    QCOMPARE(read_setting(monitor, keys::ICAL_INTERVAL), ical_interval);
    QCOMPARE(read_setting(monitor, keys::SEPARATOR), separator);
}

QTEST_APPLESS_MAIN(TestSettingKeys)
#include "tst_setting_keys.moc"
