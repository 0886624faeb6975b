/*
 * Exercises the settings store on real files: where the settings file lies, what loading fills in,
 * migrates or moves aside, and what a save leaves behind when it succeeds or fails. A test
 * typically sets up a TempSettingsDir, asks get_settings_path for the path, puts a file there,
 * runs load_settings or save_settings, and compares the bytes on disk, the record in memory and
 * the line printed to stdout. Comparisons are made on texts, so key order and layout count too. A
 * generated client_id differs from run to run, so its form is checked and the expected text then
 * takes it from the loaded record.
 */
#include "settings/json_format.h"
#include "settings/records.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "settings/value_readers.h"
#include "support/app_settings.h"
#include "support/file_io.h"
#include "support/stdout_capture.h"
#include "support/temp_settings_dir.h"

#include <QByteArrayList>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#ifndef Q_OS_WIN
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using nlohmann::ordered_json;

namespace {

// The macro is joined to "/" as adjacent string literals, so the build has to define it as a
// quoted path.
QByteArray fixture(const char* name)
{
    return read_file(QStringLiteral(VELTRINO_TEST_DATA "/") + QLatin1String(name));
}

// One line without spaces, in the record's own key order; two records with the same values in
// another order therefore compare as different.
QByteArray compact(const ordered_json& value)
{
    return QByteArray::fromStdString(value.dump());
}

QByteArray compact(const AppSettings& settings)
{
    return compact(settings.json());
}

// Lays a value out with the store's own formatter, so a comparison with it checks what was saved
// but not the layout itself. The layout is pinned by first_start_file, which spells it out by
// hand.
QByteArray formatted(const ordered_json& value)
{
    return QByteArray::fromStdString(format_settings_json(value));
}

QByteArray formatted(const AppSettings& settings)
{
    return formatted(settings.json());
}

// A missing id and one that is not text both give an empty string, which is_canonical_v4 then
// rejects; the test fails with a message instead of an exception from get.
QString client_id_of(const AppSettings& settings)
{
    const ordered_json* id = stored_value(settings, keys::CLIENT_ID);
    return id && id->is_string() ? QString::fromStdString(id->get<std::string>()) : QString();
}

// Accepts lower-case hexadecimal digits in groups of 8, 4, 4, 4 and 12. The third group has to
// start with the version digit 4 and the fourth with 8, 9, a or b, the variant of random UUIDs.
bool is_canonical_v4(const QString& id)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return form.match(id).hasMatch();
}

// The file a first start writes, byte for byte.
QByteArray first_start_file(const QString& client_id)
{
    // join puts CRLF between the lines and nothing after the closing brace, so another line end or
    // an added final newline makes the comparison fail. The key order is that of the defaults.
    return QByteArrayList{
        "{",
        R"(    "monitor": "primary",)",
        R"(    "autostart": false,)",
        R"(    "stay_on_top": true,)",
        R"(    "hover_fade": false,)",
        R"(    "hover_bg_opacity": 10,)",
        R"(    "hover_text_opacity": 50,)",
        R"(    "client_id": ")" + client_id.toLatin1() + R"(",)",
        R"(    "monitors": {},)",
        R"(    "last_announcement_check": "2000-01-01",)",
        R"(    "announcements": [],)",
        R"(    "read_announcements": [])",
        "}",
    }
        .join("\r\n");
}

QStringList broken_files(const QString& settings_path)
{
    const QFileInfo info(settings_path);
    // Folders, hidden entries and system entries are listed too, because a folder, a FIFO or a
    // link to a device can stand at the settings path and be moved aside just like a file. The
    // names come back sorted and without their folder.
    return QDir(info.absolutePath())
        .entryList({info.fileName() + QStringLiteral(".broken-*")},
                   QDir::AllEntries | QDir::Hidden | QDir::System,
                   QDir::Name);
}

// Gives the monitors map that loading builds for a file without one: the same record under each of
// the keys "0" to "9".
ordered_json ten_displays(const ordered_json& record)
{
    ordered_json monitors = ordered_json::object();
    for (int i = 0; i < 10; ++i)
        monitors[std::to_string(i)] = record;
    return monitors;
}

// Sets HOME for the life of the object.
class HomeOverride
{
public:
    // Both members are filled from the environment before the body replaces HOME; reading them
    // afterwards would save the override itself.
    explicit HomeOverride(const QString& home)
        : previous_(qgetenv("HOME"))
        , had_home_(qEnvironmentVariableIsSet("HOME"))
    {
        qputenv("HOME", home.toLocal8Bit());
    }
    ~HomeOverride()
    {
        // qgetenv gives an empty array for an unset variable as well as for an empty one, so the
        // flag decides between putting the value back and removing the variable.
        if (had_home_)
            qputenv("HOME", previous_);
        else
            qunsetenv("HOME");
    }
    // A copy would restore HOME a second time, possibly over a value set in between.
    HomeOverride(const HomeOverride&) = delete;
    HomeOverride& operator=(const HomeOverride&) = delete;

private:
    QByteArray previous_;
    bool had_home_;
};

// Marks an expected record whose id is generated by loading. The test swaps it for the loaded id
// before comparing; it can never pass for a real one, as it does not match the UUID form.
const char* const NEW_ID = "<new>";

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table first, and its partner then runs once for each row. Every test makes its own temporary
// folder, so none relies on files left by another.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void settings_path_data();
    void settings_path();
    void settings_folder_cannot_be_created();

    void first_start_writes_the_defaults();
    void migrations_and_client_id_data();
    void migrations_and_client_id();

    void unreadable_file_is_preserved_data();
    void unreadable_file_is_preserved();
    void second_corruption_keeps_both();
    void directory_at_settings_path_is_moved_aside();

    void label_round_trips_through_escapes_data();
    void label_round_trips_through_escapes();
    void unknown_keys_survive_in_order();

    void save_replaces_the_whole_content();
    void save_into_unwritable_place_fails();
    void failed_write_keeps_the_old_file();
    void leftover_save_files_are_removed_data();
    void leftover_save_files_are_removed();

    void writer_refuses_what_the_reader_refuses_data();
    void writer_refuses_what_the_reader_refuses();
    void odd_files_are_unreadable_data();
    void odd_files_are_unreadable();
#ifndef Q_OS_WIN
    void folder_and_file_are_private_data();
    void folder_and_file_are_private();
#endif
    void read_settings_writes_nothing_data();
    void read_settings_writes_nothing();
};

void TestSettingsStore::settings_path_data()
{
    QTest::addColumn<bool>("appdata_set");
    QTest::addColumn<QString>("appdata");
    QTest::addColumn<QString>("expected");

    // "~/" stands for the home folder.
    QTest::newRow("APPDATA set") << true << "roaming"
                                 << "roaming/Veltrino/clock_settings.json";
    QTest::newRow("APPDATA parents missing") << true << "a/b/c"
                                             << "a/b/c/Veltrino/clock_settings.json";
    // An empty APPDATA counts as unset. Both cases fall back on the home folder, where the
    // settings folder has a leading dot; under APPDATA it has none.
    QTest::newRow("APPDATA empty") << true << ""
                                   << "~/.Veltrino/clock_settings.json";
    QTest::newRow("APPDATA unset") << false << ""
                                   << "~/.Veltrino/clock_settings.json";
}

void TestSettingsStore::settings_path()
{
    QFETCH(bool, appdata_set);
    QFETCH(QString, appdata);
    QFETCH(QString, expected);

    QTemporaryDir root;
    TempSettingsDir restore_appdata;
    HomeOverride home_override(root.filePath(QStringLiteral("home")));
#ifdef Q_OS_WIN
    // Windows takes the home folder from the user's login and ignores HOME.
    const QString home = QDir::homePath();
    // Fails if the platform does follow HOME after all, since the branch above rests on it being
    // ignored.
    QVERIFY(home != root.filePath(QStringLiteral("home")));
#else
    const QString home = root.filePath(QStringLiteral("home"));
#endif
    if (!appdata_set)
        qunsetenv("APPDATA");
    else if (appdata.isEmpty())
        qputenv("APPDATA", QByteArray());
    else
        qputenv("APPDATA", root.filePath(appdata).toLocal8Bit());
    const bool in_home = expected.startsWith(QStringLiteral("~/"));
    // mid(2) drops the "~/": "~/.Veltrino/clock_settings.json" becomes
    // ".Veltrino/clock_settings.json" below the home folder. The other rows are relative to the
    // temporary root.
    const QString expected_path = in_home ? QDir(home).filePath(expected.mid(2)) : root.filePath(expected);
    const QString expected_folder = QFileInfo(expected_path).path();
    // Has to be asked before get_settings_path, which creates the folder; the tidying at the end
    // removes the folder only if it was not there before.
    const bool folder_was_there = QFileInfo::exists(expected_folder);

    const QString path = get_settings_path();
    QCOMPARE(path, expected_path);
    // Asking for the path creates the folder, missing parents included, but not the settings file,
    // so a first start can still be told from a later one.
    QVERIFY(QFileInfo(path).dir().exists());
    QVERIFY(!QFileInfo::exists(path));
    // The real home folder is left as it was found (an empty folder only).
    if (!folder_was_there && !expected_folder.startsWith(root.path()))
        QDir().rmdir(expected_folder);
}

// APPDATA names a regular file here, so no folder can be made below it. get_settings_path still
// returns the path it would have used, and the trouble shows only when loading tries to write the
// new record.
void TestSettingsStore::settings_folder_cannot_be_created()
{
    TempSettingsDir dir;
    const QString blocker = dir.root() + QStringLiteral("/blocker");
    write_file(blocker, "a regular file");
    qputenv("APPDATA", blocker.toLocal8Bit());

    const QString path = get_settings_path();
    QCOMPARE(path, blocker + QStringLiteral("/Veltrino/clock_settings.json"));
    QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));

    // The program goes on with a complete record; only the failed save is reported.
    StdoutCapture out;
    const AppSettings settings = load_settings(path);
    const QByteArray printed = out.take();
    QVERIFY2(printed.startsWith("Settings save error: "), printed.constData());
    // One line break in all, and that at the end, means exactly one line was printed.
    QCOMPARE(printed.count('\n'), 1);
    QVERIFY(printed.endsWith('\n'));
    QVERIFY(is_canonical_v4(client_id_of(settings)));
    AppSettings expected = DEFAULT_SETTINGS;
    // client_id is already a key of the defaults, so the assignment keeps its place and the texts
    // can be compared in order.
    expected["client_id"] = client_id_of(settings).toStdString();
    QCOMPARE(compact(settings), compact(expected));
}

// Loads twice from the same path. The first call finds no file, makes an id and writes the
// defaults; the second has to return the same record without printing, writing or moving anything.
void TestSettingsStore::first_start_writes_the_defaults()
{
    TempSettingsDir dir;
    const QString path = get_settings_path();

    StdoutCapture out;
    const AppSettings first = load_settings(path);
    QCOMPARE(out.take(), QByteArray());

    const QString id = client_id_of(first);
    QCOMPARE(id.size(), 36);
    QVERIFY2(is_canonical_v4(id), qPrintable(id));
    const QByteArray written = read_file(path);
    QCOMPARE(written, first_start_file(id));

    // The id is kept from run to run, and a file with an id is not written by loading.
    StdoutCapture again;
    const AppSettings second = load_settings(path);
    QCOMPARE(again.take(), QByteArray());
    QCOMPARE(compact(second), compact(first));
    QCOMPARE(read_file(path), written);
    QVERIFY(broken_files(path).isEmpty());
}

// The rows follow a few rules. Missing keys are filled from the defaults and take the defaults'
// order, with unknown keys after them. A file without a monitors key gets ten display records. The
// file is written back only when loading had to make a client_id.
void TestSettingsStore::migrations_and_client_id_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected"); // the loaded record; client_id NEW_ID stands for a fresh id
    QTest::addColumn<bool>("written");

    // No display key stands at the top level, so the ten records are full defaults. The old
    // hover_opacity supplies hover_bg_opacity and also stays in the record as an unknown key.
    QTest::newRow("hover_opacity only") << fixture("settings_hover_only.json")
                                        << compact(
                                               app_defaults_with({{"hover_bg_opacity", 30},
                                                                  {"client_id", NEW_ID},
                                                                  {"monitors", ten_displays(DEFAULT_MONITOR_SETTINGS)},
                                                                  {"hover_opacity", 30}}))
                                        << true;
    // The ten records hold just the display keys found at the top level, here font_size 40, and
    // are not completed with defaults. The old key stays at the top level too.
    QTest::newRow("legacy font_size at the top level")
        << fixture("settings_legacy_font_size.json")
        << compact(app_defaults_with({{"stay_on_top", false},
                                      {"client_id", NEW_ID},
                                      {"monitors", ten_displays({{"font_size", 40}})},
                                      {"font_size", 40}}))
        << true;
    // The two orders differ: the top level keeps the file's text_color, clocks, margin_x, while
    // the display records put margin_x first as the defaults do.
    QTest::newRow("legacy record in the defaults' order")
        << QByteArray(R"({"client_id": "abc", "text_color": "#ff0000", "clocks": [], "margin_x": 5})")
        << compact(app_defaults_with(
               {{"client_id", "abc"},
                {"monitors",
                 ten_displays({{"margin_x", 5}, {"text_color", "#ff0000"}, {"clocks", ordered_json::array()}})},
                {"text_color", "#ff0000"},
                {"clocks", ordered_json::array()},
                {"margin_x", 5}}))
        << false;
    // The monitors key decides, not its content: an empty map is present, so no ten displays are
    // made.
    QTest::newRow("empty monitors map is no legacy file")
        << QByteArray(R"({"monitors": {}, "client_id": "abc"})") << compact(app_defaults_with({{"client_id", "abc"}}))
        << false;
    // The migration alone does not cause a write. The file keeps its old form until something
    // saves the record, and each load until then migrates it again.
    QTest::newRow("client_id set: migrated in memory only")
        << QByteArray(R"({"client_id": "abc", "hover_opacity": 70})")
        << compact(app_defaults_with({{"hover_bg_opacity", 70},
                                      {"client_id", "abc"},
                                      {"monitors", ten_displays(DEFAULT_MONITOR_SETTINGS)},
                                      {"hover_opacity", 70}}))
        << false;
    QTest::newRow("hover_bg_opacity present wins over hover_opacity")
        << QByteArray(R"({"client_id": "abc", "monitors": {}, "hover_opacity": 70, "hover_bg_opacity": 20})")
        << compact(app_defaults_with({{"hover_bg_opacity", 20}, {"client_id", "abc"}, {"hover_opacity", 70}})) << false;
    // Loading checks no types. "oops" counts as a present monitors key, so it is neither replaced
    // nor taken as the sign of an older file.
    QTest::newRow("values of a wrong type taken as they stand")
        << QByteArray(R"({"client_id": "abc", "monitor": 5, "monitors": "oops", "hover_fade": "yes"})")
        << compact(
               app_defaults_with({{"monitor", 5}, {"hover_fade", "yes"}, {"client_id", "abc"}, {"monitors", "oops"}}))
        << false;
    QTest::newRow("displays' records not completed")
        << QByteArray(R"({"client_id": "abc", "monitors": {"0": {"font_size": 30}}})")
        << compact(app_defaults_with({{"client_id", "abc"}, {"monitors", {{"0", {{"font_size", 30}}}}}})) << false;

    // Each of these counts as having no id, so loading makes a new one and writes the file.
    const char* const empty_ids[][2] = {
        {"client_id empty text", R"("")"},
        {"client_id null", "null"},
        {"client_id false", "false"},
        {"client_id 0", "0"},
        {"client_id 0.0", "0.0"},
        {"client_id empty list", "[]"},
        {"client_id empty map", "{}"},
    };
    for (const auto& [name, id] : empty_ids)
        QTest::newRow(name) << R"({"monitors": {}, "client_id": )" + QByteArray(id) + "}"
                            << compact(app_defaults_with({{"client_id", NEW_ID}})) << true;
    // The text "0" is not empty and stays, unlike the number 0 above.
    QTest::newRow("client_id text 0 is kept") << QByteArray(R"({"monitors": {}, "client_id": "0"})")
                                              << compact(app_defaults_with({{"client_id", "0"}})) << false;
}

void TestSettingsStore::migrations_and_client_id()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    QFETCH(bool, written);

    TempSettingsDir dir;
    const QString path = get_settings_path();
    write_file(path, file);

    StdoutCapture out;
    const AppSettings loaded = load_settings(path);
    QCOMPARE(out.take(), QByteArray());

    ordered_json want = ordered_json::parse(expected.toStdString());
    // The id is checked for its form first and then copied into the expected record. Assigning to
    // an existing key keeps its position, so the order is still compared.
    if (want["client_id"] == NEW_ID) {
        QVERIFY2(is_canonical_v4(client_id_of(loaded)), compact(loaded).constData());
        want["client_id"] = client_id_of(loaded).toStdString();
    }
    QCOMPARE(compact(loaded), compact(want));
    // The rows that expect no write hold a file on a single line, which differs from the store's
    // layout, so even a rewrite with the same values would be noticed.
    QCOMPARE(read_file(path), written ? formatted(loaded) : file);
}

void TestSettingsStore::unreadable_file_is_preserved_data()
{
    QTest::addColumn<QByteArray>("file");

    const QByteArray good = R"({"client_id": "abc", "monitor": "all"})";
    // The JSON library skips a byte-order mark by itself, so the store has to turn such a file
    // down on its own.
    QTest::newRow("byte-order mark") << "\xef\xbb\xbf" + good;
    // Valid JSON, but the top level has to be a record and not a list.
    QTest::newRow("JSON list") << "[" + good + "]";
    QTest::newRow("cut off") << good.left(good.size() / 2);
    QTest::newRow("invalid UTF-8") << QByteArray(R"({"client_id": "abc", "label": "caf\xe9"})");
    // An empty file is not a first start: it exists, so it is kept aside like any other unreadable
    // one.
    QTest::newRow("empty file") << QByteArray();
    // The brackets balance, so only the depth makes this unreadable.
    QTest::newRow("nested too deep") << "{\"a\":" + QByteArray(2000, '[') + QByteArray(2000, ']') + "}";
}

// An unreadable file is renamed and not dropped: the path then holds what a first start would
// write, with a new id, and the copy beside it holds the original bytes. Nothing is printed, since
// the replacing save succeeds.
void TestSettingsStore::unreadable_file_is_preserved()
{
    QFETCH(QByteArray, file);

    TempSettingsDir dir;
    const QString path = get_settings_path();
    write_file(path, file);

    StdoutCapture out;
    const AppSettings loaded = load_settings(path);
    QCOMPARE(out.take(), QByteArray());

    const QString id = client_id_of(loaded);
    QVERIFY2(is_canonical_v4(id), qPrintable(id));
    QCOMPARE(read_file(path), first_start_file(id));

    const QStringList kept = broken_files(path);
    QCOMPARE(kept.size(), 1);
    // The pattern is anchored at both ends, so a single copy has to carry exactly eight digits, a
    // hyphen and six digits, with no further suffix.
    static const QRegularExpression name(QStringLiteral(R"(^clock_settings\.json\.broken-\d{8}-\d{6}$)"));
    QVERIFY2(name.match(kept.first()).hasMatch(), qPrintable(kept.first()));
    QCOMPARE(read_file(QFileInfo(path).dir().filePath(kept.first())), file);
}

// Both loads can run within the same second, so the second copy needs a name of its own; taking
// over the first one's name would lose the first file.
void TestSettingsStore::second_corruption_keeps_both()
{
    TempSettingsDir dir;
    const QString path = get_settings_path();
    const QByteArray first = "{\"client_id\": \"one\",";
    const QByteArray second = "[\"two\"]";

    write_file(path, first);
    const QString first_id = client_id_of(load_settings(path));
    write_file(path, second);
    const QString second_id = client_id_of(load_settings(path));

    QVERIFY(first_id != second_id);
    QCOMPARE(read_file(path), first_start_file(second_id));
    QList<QByteArray> kept;
    for (const QString& name : broken_files(path))
        kept << read_file(QFileInfo(path).dir().filePath(name));
    QList<QByteArray> expected{first, second};
    // Which copy gets which name is not part of the check, so both lists are sorted and only the
    // contents are compared.
    std::sort(kept.begin(), kept.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(kept, expected);
}

// A folder stands where the file should be. It has to be moved as a whole, with its contents,
// before a regular file can be written at that path.
void TestSettingsStore::directory_at_settings_path_is_moved_aside()
{
    TempSettingsDir dir;
    const QString path = get_settings_path();
    QVERIFY(QDir().mkpath(path));
    write_file(path + QStringLiteral("/inside.txt"), "user data");

    const AppSettings loaded = load_settings(path);

    QCOMPARE(read_file(path), first_start_file(client_id_of(loaded)));
    const QStringList kept = broken_files(path);
    QCOMPARE(kept.size(), 1);
    const QString moved = QFileInfo(path).dir().filePath(kept.first());
    QVERIFY(QFileInfo(moved).isDir());
    QCOMPARE(read_file(moved + QStringLiteral("/inside.txt")), QByteArray("user data"));
}

void TestSettingsStore::label_round_trips_through_escapes_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("escaped");

    QTest::newRow("Japanese") << QByteArray("日本") << QByteArray(R"(\u65e5\u672c)");
    // A character above U+FFFF takes two escapes, a surrogate pair. U+1F600 less 0x10000 is
    // 0xF600; its upper ten bits, 0x3D, give d83d and its lower ten, 0x200, give de00.
    QTest::newRow("emoji") << QByteArray("😀") << QByteArray(R"(\ud83d\ude00)");
    QTest::newRow("mixed") << QByteArray("東京 🌸 \"Tokyo\"") << QByteArray(R"(\u6771\u4eac \ud83c\udf38 \"Tokyo\")");
}

void TestSettingsStore::label_round_trips_through_escapes()
{
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, escaped);

    TempSettingsDir dir;
    const QString path = get_settings_path();
    AppSettings settings = DEFAULT_SETTINGS;
    settings["client_id"] = "abc";
    settings["monitors"]["0"] = DEFAULT_MONITOR_SETTINGS;
    settings["monitors"]["0"]["clocks"][0]["label"] = label.toStdString();
    QVERIFY(save_settings(settings, path));

    const QByteArray bytes = read_file(path);
    // char may be signed, and a byte such as 0xE6 would then be negative and pass as below 0x80;
    // the cast makes the comparison hold for every byte.
    QVERIFY(std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    // The comma in the searched text works because label is not the last key of a clock.
    QVERIFY2(bytes.contains(R"("label": ")" + escaped + R"(",)"), bytes.constData());

    const AppSettings loaded = load_settings(path);
    QCOMPARE(QByteArray::fromStdString(loaded["monitors"]["0"]["clocks"][0]["label"].get<std::string>()), label);
    // The saved record was complete and had an id, so loading has nothing to add and the whole
    // record must come back equal.
    QCOMPARE(compact(loaded), compact(settings));
}

void TestSettingsStore::unknown_keys_survive_in_order()
{
    TempSettingsDir dir;
    const QString path = get_settings_path();
    const QByteArray original = fixture("settings_unknown_keys.json");
    write_file(path, original);

    const AppSettings loaded = load_settings(path);
    QCOMPARE(read_file(path), original); // client_id is set: loading writes nothing

    QStringList keys;
    for (const auto& [key, value] : loaded.items())
        keys << QString::fromStdString(key);
    // Known keys come first in the defaults' order, whatever the file had, and unknown ones
    // follow. zeta_custom before alpha_custom shows that they are not sorted.
    QCOMPARE(keys,
             (QStringList{"monitor",
                          "autostart",
                          "stay_on_top",
                          "hover_fade",
                          "hover_bg_opacity",
                          "hover_text_opacity",
                          "client_id",
                          "monitors",
                          "last_announcement_check",
                          "announcements",
                          "read_announcements",
                          "zeta_custom",
                          "alpha_custom",
                          "hover_opacity"}));
    // Inside monitors nothing is reordered or filled in: display "1" stays before "0", z before a,
    // and the records keep just the keys they had.
    QCOMPARE(compact(loaded["monitors"]),
             QByteArray(R"({"1":{"font_size":30,"my_note":"keep me",)"
                        R"("ical_urls":["","https://example.com/a.ics"],)"
                        R"("b_key":{"z":1,"a":2}},"0":{"position":"top-left"}})"));
    QCOMPARE(compact(loaded["alpha_custom"]), QByteArray("[3,2,1]"));

    QVERIFY(save_settings(loaded, path));
    QCOMPARE(read_file(path), formatted(loaded));
    QCOMPARE(compact(load_settings(path)), compact(loaded));
}

void TestSettingsStore::save_replaces_the_whole_content()
{
    TempSettingsDir dir;
    const QString path = get_settings_path();
    // Longer than the new file, so writing over the old bytes without cutting the file would leave
    // a tail of x. The old content is not JSON either, yet a save replaces it without keeping a
    // copy aside.
    write_file(path, QByteArray(10000, 'x'));

    AppSettings settings = DEFAULT_SETTINGS;
    settings["client_id"] = "abc";
    StdoutCapture out;
    QVERIFY(save_settings(settings, path));
    QCOMPARE(out.take(), QByteArray());
    QCOMPARE(read_file(path), first_start_file(QStringLiteral("abc")));
    // No temporary file is left beside it.
    QCOMPARE(QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("clock_settings.json")});
}

// The parent of the path is a regular file, so the file cannot be created whatever the user's
// rights, which also makes the test work for root.
void TestSettingsStore::save_into_unwritable_place_fails()
{
    TempSettingsDir dir;
    const QString blocker = dir.root() + QStringLiteral("/not_a_folder");
    write_file(blocker, "a regular file");
    const QString path = blocker + QStringLiteral("/clock_settings.json");

    StdoutCapture out;
    QVERIFY(out.is_active());
    QString reason;
    QVERIFY(!save_settings(DEFAULT_SETTINGS, path, &reason));
    const QByteArray printed = out.take();
    QVERIFY2(printed.startsWith("Settings save error: "), printed.constData());
    QVERIFY(printed.endsWith('\n'));
    QCOMPARE(printed.count('\n'), 1);
    QCOMPARE(read_file(blocker), QByteArray("a regular file"));
    // The caller gets the reason the line gives, for a message of its own.
    QVERIFY(!reason.isEmpty());
    // The printed line is the prefix, the path and the same reason that the third argument
    // receives, so a dialog and the log tell the same thing.
    QCOMPARE(QString::fromUtf8(printed), QStringLiteral("Settings save error: %1: %2\n").arg(path, reason));
}

// Makes a save fail after it has begun, by a means that suits each platform, and checks that the
// old file keeps its bytes and no temporary file stays beside it.
void TestSettingsStore::failed_write_keeps_the_old_file()
{
    TempSettingsDir dir;
    const QString path = get_settings_path();
    const QByteArray old_file = formatted(app_defaults_with({{"client_id", "old"}}));
    write_file(path, old_file);

    AppSettings settings = DEFAULT_SETTINGS;
    settings["client_id"] = "new";
    settings["monitors"] = ten_displays(DEFAULT_MONITOR_SETTINGS);

#ifdef Q_OS_WIN
    // Another program holding the file open (a virus scanner, a backup) makes the replacing
    // rename fail, as Windows does not replace a file that is open without delete sharing.
    QFile holder(path);
    QVERIFY(holder.open(QIODevice::ReadOnly));
    StdoutCapture out;
    const bool saved = save_settings(settings, path);
    holder.close();
#else
    // A file-size limit below the new file's size: the write stops part-way.
    QVERIFY(formatted(settings).size() > 4096);
    rlimit previous{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Only the soft limit is lowered. The hard limit stays, because a process without privileges
    // could not raise it again afterwards.
    small.rlim_cur = 4096;
    // Going past the limit raises SIGXFSZ, which by default ends the process; with the signal
    // ignored, the write returns an error that the store can report.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    StdoutCapture out;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is only stored here. A failing QVERIFY returns from the function at once, which
    // would leave the limit and the ignored signal in force for the tests that follow.
    const bool saved = save_settings(settings, path);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);
#endif
    const QByteArray printed = out.take();

    QVERIFY(!saved);
    QVERIFY2(printed.startsWith("Settings save error: "), printed.constData());
#ifndef Q_OS_WIN
    // The system's reason, not Qt's "Unknown error" for a short write.
    QVERIFY2(printed.endsWith(": File too large\n"), printed.constData());
#endif
    QCOMPARE(printed.count('\n'), 1);
    QCOMPARE(read_file(path), old_file);
    QCOMPARE(QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("clock_settings.json")});
}

// A leftover is a regular file named like the settings file plus a dot and exactly six letters or
// digits. The other rows each miss that rule in one point and have to stay.
void TestSettingsStore::leftover_save_files_are_removed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("removed");

    QTest::newRow("a save's temporary file") << "clock_settings.json.aB3xZ9" << false << true;
    QTest::newRow("digits only") << "clock_settings.json.012345" << false << true;
    // Copies kept aside hold the user's data, so the clearing must not take them for leftovers.
    QTest::newRow("a preserved unreadable file") << "clock_settings.json.broken-20240101-120000" << false << false;
    QTest::newRow("five characters") << "clock_settings.json.aB3xZ" << false << false;
    QTest::newRow("seven characters") << "clock_settings.json.aB3xZ9q" << false << false;
    QTest::newRow("not a letter or digit") << "clock_settings.json.aB3-Z9" << false << false;
    QTest::newRow("another file's") << "other_settings.json.aB3xZ9" << false << false;
    QTest::newRow("a folder of that name") << "clock_settings.json.aB3xZ9" << true << false;
}

void TestSettingsStore::leftover_save_files_are_removed()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, removed);

    TempSettingsDir dir;
    const QString path = get_settings_path();
    const QByteArray settings = formatted(app_defaults_with({{"client_id", "abc"}}));
    write_file(path, settings);
    const QString leftover = QFileInfo(path).dir().filePath(name);
    if (folder)
        QVERIFY(QDir().mkpath(leftover));
    else
        write_file(leftover, "half a save");

    // Called for its side effect: loading clears leftovers even when it has nothing to write. The
    // file has an id, so its own bytes must stay as they are.
    load_settings(path);
    QCOMPARE(QFileInfo::exists(leftover), !removed);
    QCOMPARE(read_file(path), settings);
}

void TestSettingsStore::writer_refuses_what_the_reader_refuses_data()
{
    QTest::addColumn<int>("depth"); // of the file, its top-level record counted; 0: shallow
    QTest::addColumn<qint64>("size"); // of the laid-out file; 0: small
    QTest::addColumn<bool>("readable");

    // The limits are inclusive: a file exactly at the depth or size limit is still read, and one
    // past it is not. Both sides are tried, so writer and reader cannot drift apart by one.
    QTest::newRow("depth at the reader's limit") << MAX_JSON_NESTING << qint64(0) << true;
    QTest::newRow("depth one past it") << MAX_JSON_NESTING + 1 << qint64(0) << false;
    QTest::newRow("depth 600") << 600 << qint64(0) << false;
    QTest::newRow("size one below the reader's limit") << 0 << qint64(MAX_SETTINGS_FILE_BYTES) - 1 << true;
    QTest::newRow("size at the reader's limit") << 0 << qint64(MAX_SETTINGS_FILE_BYTES) << true;
    QTest::newRow("size one past it") << 0 << qint64(MAX_SETTINGS_FILE_BYTES) + 1 << false;
}

// No save may leave a file that the next start would find unreadable and move aside: what the
// reader refuses, the writer refuses, with a reason and the old file left as it was.
void TestSettingsStore::writer_refuses_what_the_reader_refuses()
{
    QFETCH(int, depth);
    QFETCH(qint64, size);
    QFETCH(bool, readable);
    TempSettingsDir dir;
    const QString path = get_settings_path();
    // Loading from the empty folder writes a valid file with an id. A refused save has to leave
    // exactly these bytes.
    const AppSettings old = load_settings(path);
    const QByteArray old_file = read_file(path);

    AppSettings settings = old;
    if (depth > 0) {
        ordered_json deep = ordered_json::array();
        // The record counts as level one and the first list as level two, so depth - 2 more lists
        // are wrapped around it. For depth 600 the loop adds 598, which makes 599 lists inside the
        // record.
        for (int level = 2; level < depth; ++level) {
            ordered_json outer = ordered_json::array();
            // Moved, so a turn does not copy all the nesting built so far.
            outer.push_back(std::move(deep));
            deep = std::move(outer);
        }
        settings["deep"] = std::move(deep);
    }
    if (size > 0) {
        // A text of plain letters takes one byte a letter.
        settings["pad"] = "";
        // Measured with an empty pad already in place, so its key, quotes and comma are counted.
        // If that gives 400 bytes, size - 400 letters fill the file to exactly size.
        const qint64 base = formatted(settings).size();
        settings["pad"] = std::string(static_cast<std::size_t>(size - base), 'x');
        QCOMPARE(qint64(formatted(settings).size()), size);
    }

    StdoutCapture out;
    QString error;
    QCOMPARE(save_settings(settings, path, &error), readable);
    const QByteArray printed = out.take();
    if (!readable) {
        QVERIFY(!error.isEmpty());
        QCOMPARE(printed, "Settings save error: " + path.toUtf8() + ": " + error.toUtf8() + "\n");
        QCOMPARE(read_file(path), old_file);
        return;
    }
    QCOMPARE(printed, QByteArray());
    // An accepted save has to load again as the same record, without being moved aside.
    QCOMPARE(compact(load_settings(path)), compact(settings));
    QCOMPARE(broken_files(path), QStringList());
}

void TestSettingsStore::odd_files_are_unreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");

    QTest::newRow("file at the size limit") << "at-limit" << true;
    QTest::newRow("file one byte past it") << "past-limit" << false;
    // QFile::link makes a shell shortcut on Windows, not a link the file system follows.
#ifndef Q_OS_WIN
    QTest::newRow("symlink to a settings file") << "link" << true;
    // The size is set without writing the data, so the row costs hardly any disk space, while
    // reading the file whole would take 1 GiB of memory.
    QTest::newRow("sparse file of 1 GiB") << "huge" << false;
    // A device has no end and no useful size, so a check of the size alone would not stop the
    // read; the kind of file has to be checked.
    QTest::newRow("symlink to /dev/zero") << "/dev/zero" << false;
    QTest::newRow("symlink to /dev/urandom") << "/dev/urandom" << false;
    // Opening a FIFO for reading normally waits until a writer comes, so a load that opened it
    // that way would hang here.
    QTest::newRow("FIFO") << "fifo" << false;
#endif
}

// Only a regular file of at most the size limit is read; anything else is unreadable, kept
// aside and replaced by the defaults, without being read whole (or at all).
void TestSettingsStore::odd_files_are_unreadable()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    TempSettingsDir dir;
    const QString path = get_settings_path();
    const QByteArray good = R"({"client_id": "abc", "monitor": "all"})";
    const QString target = dir.root() + "/elsewhere.json";
    // The link leads to a regular file, so it is followed and read; what counts is the target and
    // not the link.
    if (kind == "link") {
        QVERIFY(write_file(target, good));
        QVERIFY(QFile::link(target, path));
    } else if (kind == "at-limit" || kind == "past-limit") {
        // Valid JSON throughout: only the size decides.
        const qint64 size = qint64(MAX_SETTINGS_FILE_BYTES) + (kind == "past-limit" ? 1 : 0);
        // Spaces after a JSON value are allowed, so the text stays valid at either length.
        QVERIFY(write_file(path, good + QByteArray(size - good.size(), ' ')));
    } else if (kind == "huge") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(1) << 30));
    } else if (kind == "fifo") {
#ifndef Q_OS_WIN
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    } else {
        // In the remaining rows kind is itself the device path that the link points to.
        QVERIFY(QFile::link(kind, path));
    }

    const AppSettings loaded = load_settings(path);

    const QString id = client_id_of(loaded);
    if (readable) {
        // The id from the file shows that it was read; a record of defaults would have a generated
        // one.
        QCOMPARE(id, QString("abc"));
        QCOMPARE(broken_files(path), QStringList());
        return;
    }
    QVERIFY2(is_canonical_v4(id), qPrintable(id));
    QCOMPARE(read_file(path), first_start_file(id));
    // Whatever stood at the path is itself renamed, which frees the name for a regular file with
    // the defaults.
    QCOMPARE(broken_files(path).size(), 1);
}

#ifndef Q_OS_WIN
void TestSettingsStore::folder_and_file_are_private_data()
{
    QTest::addColumn<bool>("existing_file"); // written by an older version, open to all

    QTest::newRow("first start") << false;
    QTest::newRow("file of an older version") << true;
}

// Feed addresses carry their secret tokens; the folder and the file are the owner's alone,
// whatever the umask, and a replaced file does not inherit looser permissions.
void TestSettingsStore::folder_and_file_are_private()
{
    QFETCH(bool, existing_file);
    // With this umask new files would normally be readable by everyone, so owner-only permissions
    // can come only from the store itself.
    const mode_t previous_umask = ::umask(022);
    TempSettingsDir dir;
    const QString folder = dir.root() + "/Veltrino";
    if (existing_file) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(write_file(folder + "/clock_settings.json", R"({"client_id": "abc"})"));
        // Open to group and others, so a save that carried the old file's permissions over would
        // be noticed.
        QVERIFY(QFile::setPermissions(folder + "/clock_settings.json",
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    const QString path = get_settings_path();
    AppSettings settings = load_settings(path);
    settings["monitor"] = "all";
    const bool saved = save_settings(settings, path);
    ::umask(previous_umask);

    QVERIFY(saved);
    // On Unix Qt reports the owner's bits and also those of the current user. The test runs as the
    // owner, so both sets are expected; the folder adds the execute bits needed to enter it.
    const auto owner_only = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    QCOMPARE(QFileInfo(path).permissions(), owner_only);
    // A folder an older version made keeps what it has; a new one is the owner's.
    if (!existing_file)
        QCOMPARE(QFileInfo(folder).permissions(), owner_only | QFile::ExeOwner | QFile::ExeUser);
}
#endif

// The rows cover both outcomes: a missing file and an unreadable one give no value, while a file
// without an id is still read although loading would want to write it.
void TestSettingsStore::read_settings_writes_nothing_data()
{
    QTest::addColumn<QByteArray>("file"); // null: none
    QTest::addColumn<bool>("readable");

    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("unreadable") << QByteArray("{\"a\":") << false;
    QTest::newRow("no client id, older kind") << QByteArray(R"({"font_size": 40})") << true;
    QTest::newRow("complete") << QByteArray(R"({"client_id": "abc"})") << true;
}

// read_settings only looks: it makes no file, moves nothing aside and clears no leftovers. The
// folder's names and the file's bytes are compared before and after the call.
void TestSettingsStore::read_settings_writes_nothing()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, readable);
    TempSettingsDir dir;
    const QString path = get_settings_path();
    if (!file.isNull())
        QVERIFY(write_file(path, file));
    // A save killed half-way left this; only the program's load clears it.
    QVERIFY(write_file(path + ".AbC123", "partial"));
    const QStringList before = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);

    const std::optional<AppSettings> settings = read_settings(path);

    QCOMPARE(settings.has_value(), readable);
    if (readable) {
        // The record loading gives, but for the id that loading would give and write.
        QTemporaryDir elsewhere;
        // load_settings may write to its path, so the record to compare with is loaded from a copy
        // in another folder.
        const QString copy = elsewhere.filePath("clock_settings.json");
        QVERIFY(write_file(copy, file));
        AppSettings expected = load_settings(copy);
        // Loading a file without an id makes a random one, so the id is taken over from the record
        // under test and the comparison covers the rest.
        expected["client_id"] = (*settings)["client_id"];
        QCOMPARE(compact(*settings), compact(expected));
    }
    // The same names as before also means that no copy was set aside and the half-written save is
    // still there.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), before);
    QCOMPARE(read_file(path), file.isNull() ? QByteArray() : file);
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
