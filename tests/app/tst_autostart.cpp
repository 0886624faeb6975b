/*
 * Checks the autostart entry from the inside out: first the functions that build the Exec line and
 * choose the config folder, then the one that writes and removes the entry file, and last the
 * public function, which finds folder and build by itself. The _data slots fill the tables that
 * the slots of the same name run through row by row. The file tests pass a temporary directory as
 * the config folder; the last one points XDG_CONFIG_HOME there instead and has to put it back.
 */
#include "app/autostart.h"
#include "support/file_io.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A path with blanks, double quotes, a dollar sign and a percent sign.
const QString AWKWARD_PATH = QStringLiteral(R"(/home/me/My "Apps" $HOME 100%/veltrino)");

} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void exec_line_data();
    void exec_line();
    void config_home_data();
    void config_home();
    void enable_writes_entry_and_disable_removes_it();
    void entry_replaces_a_foreign_one();
    void development_build_touches_nothing();
    void unwritable_folder_is_ignored();
    void entry_passes_desktop_file_validate();
    void public_function_follows_the_build();
};

void TestAutostart::exec_line_data()
{
    QTest::addColumn<QString>("exe_path");
    QTest::addColumn<QString>("expected");

    // Expected lines as they stand in the file: quoting escapes ", `, $ and \ with a backslash
    // and doubles %; then the string escape doubles every backslash.
    QTest::newRow("plain") << "/usr/bin/veltrino"
                           << R"(Exec="/usr/bin/veltrino")";
    QTest::newRow("blanks") << "/opt/My Apps/veltrino"
                            << R"(Exec="/opt/My Apps/veltrino")";
    // One quote takes both layers: quoting makes a\"b of a"b, and the string escape then doubles
    // that backslash, so the file holds a\\"b.
    QTest::newRow("double quote") << R"(/tmp/a"b/veltrino)"
                                  << R"(Exec="/tmp/a\\"b/veltrino")";
    QTest::newRow("dollar") << "/tmp/$HOME/veltrino"
                            << R"(Exec="/tmp/\\$HOME/veltrino")";
    // Left single, %u would be read as the field code for a URL instead of as part of the path.
    QTest::newRow("percent") << "/tmp/100%u/veltrino"
                             << R"(Exec="/tmp/100%%u/veltrino")";
    QTest::newRow("backtick") << "/tmp/`id`/veltrino"
                              << R"(Exec="/tmp/\\`id\\`/veltrino")";
    // One backslash becomes two by quoting and four by the string escape.
    QTest::newRow("backslash") << R"(/tmp/a\b/veltrino)"
                               << R"(Exec="/tmp/a\\\\b/veltrino")";
    // The line break is written as a backslash and the letter n, so the text after it stays inside
    // the quoted value instead of becoming an Exec line of its own.
    QTest::newRow("line break cannot start a new key") << "/tmp/a\nExec=/bin/evil"
                                                       << R"(Exec="/tmp/a\nExec=/bin/evil")";
    QTest::newRow("blanks quotes dollar percent")
        << AWKWARD_PATH << R"(Exec="/home/me/My \\"Apps\\" \\$HOME 100%%/veltrino")";
    // Characters outside ASCII pass through both layers unchanged.
    QTest::newRow("japanese") << QString::fromUtf16(u"/home/\u3042/veltrino")
                              << QString::fromUtf16(u"Exec=\"/home/\u3042/veltrino\"");
}

void TestAutostart::exec_line()
{
    QFETCH(QString, exe_path);
    QFETCH(QString, expected);
    QCOMPARE(autostart_exec_line(exe_path), expected);
}

void TestAutostart::config_home_data()
{
    QTest::addColumn<QString>("xdg_config_home");
    QTest::addColumn<QString>("expected");

    QTest::newRow("set") << "/srv/cfg"
                         << "/srv/cfg";
    QTest::newRow("unset or empty") << QString() << "/home/me/.config";
    // The XDG rules accept absolute paths only, so "cfg" counts as no setting and the folder under
    // the home directory is used.
    QTest::newRow("relative is ignored") << "cfg"
                                         << "/home/me/.config";
}

void TestAutostart::config_home()
{
    QFETCH(QString, xdg_config_home);
    QFETCH(QString, expected);
    QCOMPARE(autostart_config_home(xdg_config_home, QStringLiteral("/home/me")), expected);
}

void TestAutostart::enable_writes_entry_and_disable_removes_it()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config_home = dir.filePath("config"); // does not exist yet
    const QString entry = config_home + "/autostart/Veltrino.desktop";

    // The first flag enables or disables, the second says whether the build is a packaged one.
    // Passing it in lets a development build of this test check the packaged behaviour too.
    update_autostart_entry(true, true, AWKWARD_PATH, config_home);
    const QByteArray expected = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Veltrino\n"
                                R"(Exec="/home/me/My \\"Apps\\" \\$HOME 100%%/veltrino")"
                                "\n"
                                "Terminal=false\n"
                                "X-GNOME-Autostart-enabled=true\n";
    QCOMPARE(read_file(entry), expected);

    update_autostart_entry(true, true, AWKWARD_PATH, config_home);
    QCOMPARE(read_file(entry), expected);
    // A second enable must leave one file. Hidden files are listed as well, so a leftover with a
    // leading dot would fail the comparison.
    QCOMPARE(QDir(config_home + "/autostart").entryList(QDir::Files | QDir::Hidden), QStringList{"Veltrino.desktop"});

    update_autostart_entry(false, true, AWKWARD_PATH, config_home);
    QVERIFY(!QFileInfo::exists(entry));
    // Removing a missing entry is no error and leaves the folder alone.
    update_autostart_entry(false, true, AWKWARD_PATH, config_home);
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(QFileInfo(config_home + "/autostart").isDir());
}

void TestAutostart::entry_replaces_a_foreign_one()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath("autostart")));
    const QString entry = dir.filePath("autostart/Veltrino.desktop");
    // The old entry has another path and an extra argument, so merging or appending instead of
    // replacing would leave traces to find.
    QVERIFY(write_file(entry, "[Desktop Entry]\nExec=/old/place/veltrino --stale\n"));

    update_autostart_entry(true, true, "/usr/bin/veltrino", dir.path());
    const QByteArray written = read_file(entry);
    // The line breaks on both sides make this match a whole line: an argument kept after the path
    // would fail it.
    QVERIFY(written.contains("\nExec=\"/usr/bin/veltrino\"\n"));
    QVERIFY(!written.contains("/old/place"));
}

void TestAutostart::development_build_touches_nothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config_home = dir.filePath("config");

    // With the second flag false, not even the config folder may be made.
    update_autostart_entry(true, false, "/usr/bin/veltrino", config_home);
    QVERIFY(!QFileInfo::exists(config_home));

    // An entry left by a packaged install stays when a development run saves.
    QVERIFY(QDir().mkpath(config_home + "/autostart"));
    const QString entry = config_home + "/autostart/Veltrino.desktop";
    QVERIFY(write_file(entry, "kept"));
    // Disabling goes first on purpose of the check: had it removed the file, the enable after it
    // could not bring back the text "kept".
    update_autostart_entry(false, false, "/usr/bin/veltrino", config_home);
    update_autostart_entry(true, false, "/usr/bin/veltrino", config_home);
    QCOMPARE(read_file(entry), QByteArray("kept"));
}

void TestAutostart::unwritable_folder_is_ignored()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "autostart" is a plain file, so the folder cannot be made.
    QVERIFY(write_file(dir.filePath("autostart"), "not a folder"));
    // Enabling cannot make its folder and disabling finds no entry below it; neither may remove or
    // overwrite the plain file in the way.
    update_autostart_entry(true, true, "/usr/bin/veltrino", dir.path());
    update_autostart_entry(false, true, "/usr/bin/veltrino", dir.path());
    QCOMPARE(read_file(dir.filePath("autostart")), QByteArray("not a folder"));

    // Nor is an empty executable path written as an entry that starts nothing.
    QTemporaryDir other;
    // A fresh directory, since in the first one the blocked folder alone would keep the entry from
    // being written.
    QVERIFY(other.isValid());
    update_autostart_entry(true, true, QString(), other.path());
    QVERIFY(!QFileInfo::exists(other.filePath("autostart/Veltrino.desktop")));
}

void TestAutostart::entry_passes_desktop_file_validate()
{
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    // QSKIP leaves the function and reports the test as skipped, so a machine without the tool
    // does not fail.
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The suffix adds a backslash and backticks to the blanks, quotes, dollar and percent sign, so
    // one path holds every character that the quoting treats specially.
    update_autostart_entry(true, true, AWKWARD_PATH + R"( a\b `x`)", dir.path());

    QProcess process;
    process.start(validator, {dir.filePath("autostart/Veltrino.desktop")});
    QVERIFY(process.waitForFinished(30000));
    const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
    // An exit code of 0 is not enough, because the tool can print warnings and still succeed. Its
    // output becomes the failure message.
    QVERIFY2(process.exitCode() == 0 && output.isEmpty(), output.constData());
}

void TestAutostart::public_function_follows_the_build()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // qgetenv returns an empty array for an unset variable and for an empty one; this flag tells
    // them apart when the old state is restored.
    const bool had_previous = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString entry = dir.filePath("autostart/Veltrino.desktop");

    // Results are collected here and checked after the variable is restored. A failing check
    // returns at once, and would otherwise leave the process pointing at a directory that is about
    // to be deleted.
    update_autostart_registry(true);
    const QByteArray written = read_file(entry);
    update_autostart_registry(false);
    const bool exists_after_disable = QFileInfo::exists(entry);

    if (had_previous)
        qputenv("XDG_CONFIG_HOME", previous);
    else
        qunsetenv("XDG_CONFIG_HOME");

#if VELTRINO_PACKAGED
    // The program registered is the running one, which here is the test executable itself.
    QVERIFY(written.contains("\n" + autostart_exec_line(QCoreApplication::applicationFilePath()).toUtf8() + "\n"));
#else
    QVERIFY(written.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("autostart")));
#endif
    // Holds for both builds: a packaged one has removed its entry, a development one never wrote
    // any.
    QVERIFY(!exists_after_disable);
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
