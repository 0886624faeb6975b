/*
 * Checks how a received list of announcements becomes what the user sees and what the unread badge
 * counts. A JSON entry is first read into a view with a mark, the text that identifies it in the
 * list of read marks. The view is then filtered by audience, given a state against those marks,
 * and listed newest first. The same marks link display, badge and settings, so a mark made from an
 * id must compare equal to one stored earlier, whether either was a number or text. Malformed
 * input is expected to drop out or fall back to a default, not to raise an error.
 */
#include "online/announcements.h"
#include "support/json_metatype.h"

#include <QtTest>

using nlohmann::ordered_json;

namespace {

// Throws on malformed text, so a typing error in a row's JSON ends the test run instead of passing
// as an unreadable entry.
ordered_json parse(const char* text)
{
    return ordered_json::parse(text);
}

// Keeps the order of the list, so one comparison checks both which entries are shown and how they
// are sorted.
QStringList marks_of(const QList<AnnouncementView>& shown)
{
    QStringList marks;
    for (const AnnouncementView& a : shown)
        marks.append(a.mark);
    return marks;
}

} // namespace

// Qt Test runs the private slots in the order declared here and feeds each test from the slot of
// the same name ending in _data. The names and types given to addColumn must match those in
// QFETCH; a mismatch shows up when the test runs, not when it is built.
class TestAnnouncements : public QObject
{
    Q_OBJECT

private slots:
    void mark_text_data();
    void mark_text();
    void unreadable_entries_data();
    void unreadable_entries();
    void audience_filter_data();
    void audience_filter();
    void states_data();
    void states();
    void shown_newest_first_without_what_cannot_be_read();
    void unread_count_data();
    void unread_count();
    void adding_a_read_mark_data();
    void adding_a_read_mark();
    void long_messages_are_cut_where_shown_data();
    void long_messages_are_cut_where_shown();
    void shown_and_counted_are_the_newest_within_the_bound();
};

// Numbers and text give a mark; flags, lists, records and null give none. The expected text is a
// null QString for no mark, while "" stands for a mark that exists and is empty, so the two must
// not be swapped in a row.
void TestAnnouncements::mark_text_data()
{
    QTest::addColumn<ordered_json>("id");
    QTest::addColumn<QString>("mark"); // null: no mark

    QTest::newRow("text") << ordered_json("a-1") << "a-1";
    QTest::newRow("text with digits") << ordered_json("7") << "7";
    QTest::newRow("whole number") << ordered_json(7) << "7";
    QTest::newRow("negative") << ordered_json(-3) << "-3";
    // The largest unsigned 64-bit value does not fit a signed one: read as signed it would come
    // out as -1.
    QTest::newRow("large unsigned") << ordered_json(18446744073709551615ULL) << "18446744073709551615";
    // A whole number written as a float gives the same mark as the integer, so 7, 7.0 and "7" all
    // meet in "7", while 7.5 keeps its fraction.
    QTest::newRow("whole number as 7.0") << ordered_json(7.0) << "7";
    QTest::newRow("fraction") << ordered_json(7.5) << "7.5";
    QTest::newRow("empty text") << ordered_json("") << "";
    QTest::newRow("flag") << ordered_json(true) << QString();
    QTest::newRow("list") << ordered_json::array({7}) << QString();
    QTest::newRow("record") << ordered_json::object() << QString();
    QTest::newRow("null") << ordered_json(nullptr) << QString();
}

void TestAnnouncements::mark_text()
{
    QFETCH(ordered_json, id);
    QFETCH(QString, mark);
    const std::optional<QString> text = read_mark_text(id);
    // isNull, not isEmpty: the row with empty text expects a mark, and isEmpty would treat it as
    // having none.
    QCOMPARE(text.has_value(), !mark.isNull());
    if (text)
        QCOMPARE(*text, mark);
}

// An entry is unreadable when it is not a record, or when its id, message or url has a type that
// cannot be used. For unreadable rows the mark column is just a filler and is not compared.
void TestAnnouncements::unreadable_entries_data()
{
    QTest::addColumn<ordered_json>("entry");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("mark");

    QTest::newRow("not a record: text") << ordered_json("hello") << false << QString();
    QTest::newRow("not a record: number") << ordered_json(3) << false << QString();
    // The list holds a readable record, but the list itself is what gets read, and it is not
    // unwrapped.
    QTest::newRow("not a record: list") << parse(R"([{"id": 1}])") << false << QString();
    QTest::newRow("message a number") << parse(R"({"id": 1, "message": 5})") << false << QString();
    QTest::newRow("url a list") << parse(R"({"id": 1, "url": ["https://a"]})") << false << QString();
    QTest::newRow("id a flag") << parse(R"({"id": true, "message": "m"})") << false << QString();
    QTest::newRow("id a record") << parse(R"({"id": {}, "message": "m"})") << false << QString();
    // Without an id, or with a null one, the message serves as the mark. An id of a wrong type
    // does not fall back this way: the flag and record rows above have a message and are still
    // unreadable.
    QTest::newRow("id missing: the message") << parse(R"({"message": "hello"})") << true << "hello";
    QTest::newRow("id null: the message") << parse(R"({"id": null, "message": "hello"})") << true << "hello";
    // An empty record is readable and gets the empty mark, since there is neither id nor message
    // to take it from.
    QTest::newRow("nothing at all") << parse("{}") << true << "";
    QTest::newRow("null message and url") << parse(R"({"id": 2, "message": null, "url": null})") << true << "2";
    // Only id, message and url decide readability here; a badge of another type is tolerated and
    // the entry keeps its mark.
    QTest::newRow("other badge and target types")
        << parse(R"({"id": 3, "badge_type": 1, "target": "全員"})") << true << "3";
}

void TestAnnouncements::unreadable_entries()
{
    QFETCH(ordered_json, entry);
    QFETCH(bool, readable);
    QFETCH(QString, mark);
    const std::optional<AnnouncementView> view = read_announcement(entry);
    QCOMPARE(view.has_value(), readable);
    if (view)
        QCOMPARE(view->mark, mark);
}

// The target is matched as exact text: 全員 (everyone), 有料 (paid) and 有料のみ (paid only) pass, as does
// a missing or null one. Anything else hides the entry, including a trailing blank, a number, or a
// list that contains a passing word.
void TestAnnouncements::audience_filter_data()
{
    QTest::addColumn<ordered_json>("entry");
    QTest::addColumn<bool>("shown");

    QTest::newRow("missing target") << parse(R"({"id": 1})") << true;
    QTest::newRow("null target") << parse(R"({"id": 1, "target": null})") << true;
    QTest::newRow("全員") << parse(R"({"id": 1, "target": "全員"})") << true;
    QTest::newRow("有料") << parse(R"({"id": 1, "target": "有料"})") << true;
    QTest::newRow("有料のみ") << parse(R"({"id": 1, "target": "有料のみ"})") << true;
    QTest::newRow("無料") << parse(R"({"id": 1, "target": "無料"})") << false;
    QTest::newRow("all") << parse(R"({"id": 1, "target": "all"})") << false;
    QTest::newRow("empty text") << parse(R"({"id": 1, "target": ""})") << false;
    QTest::newRow("with a blank") << parse(R"({"id": 1, "target": "全員 "})") << false;
    QTest::newRow("a number") << parse(R"({"id": 1, "target": 1})") << false;
    QTest::newRow("a list") << parse(R"({"id": 1, "target": ["全員"]})") << false;
}

void TestAnnouncements::audience_filter()
{
    QFETCH(ordered_json, entry);
    QFETCH(bool, shown);
    QCOMPARE(passes_audience_filter(entry), shown);
    // Asked a second time through the whole path, so the filter is shown to be applied to the list
    // as well. The entries all have a plain id, which leaves the audience as the sole reason for
    // one to be missing.
    QCOMPARE(shown_announcements(ordered_json::array({entry})).size(), shown ? 1 : 0);
}

// A state is chosen in a fixed order: a matching read mark wins over the badge, important wins
// over new, and plain is what remains. The row "read with URL" shows the first step, since its
// IMPORTANT badge no longer counts once mark 1 is read.
void TestAnnouncements::states_data()
{
    QTest::addColumn<ordered_json>("entry");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<int>("state");

    const QStringList none;
    // The states travel through the data table as int, and the test casts its result the same way,
    // so a failure prints two numbers.
    const auto read = int(AnnouncementState::Read);
    const auto important = int(AnnouncementState::Important);
    const auto fresh = int(AnnouncementState::New);
    const auto plain = int(AnnouncementState::Plain);
    QTest::newRow("IMPORTANT with is_new true")
        << parse(R"({"id": 1, "badge_type": "IMPORTANT", "is_new": true})") << none << important;
    // This one text in is_new makes an entry important without a badge. Other non-empty text, even
    // "false" in the next row, counts as new.
    QTest::newRow("is_new 重要 alone") << parse(R"({"id": 1, "is_new": "重要"})") << none << important;
    QTest::newRow("is_new false as text") << parse(R"({"id": 1, "is_new": "false"})") << none << fresh;
    QTest::newRow("NEW") << parse(R"({"id": 1, "badge_type": "NEW"})") << none << fresh;
    QTest::newRow("is_new true") << parse(R"({"id": 1, "is_new": true})") << none << fresh;
    QTest::newRow("is_new 2") << parse(R"({"id": 1, "is_new": 2})") << none << fresh;
    // is_new goes by emptiness and not by content: a list holding 0 is new, while 0 itself, empty
    // text and an empty record are not.
    QTest::newRow("is_new non-empty list") << parse(R"({"id": 1, "is_new": [0]})") << none << fresh;
    QTest::newRow("is_new false") << parse(R"({"id": 1, "is_new": false})") << none << plain;
    QTest::newRow("is_new 0") << parse(R"({"id": 1, "is_new": 0})") << none << plain;
    QTest::newRow("is_new empty text") << parse(R"({"id": 1, "is_new": ""})") << none << plain;
    QTest::newRow("is_new empty record") << parse(R"({"id": 1, "is_new": {}})") << none << plain;
    QTest::newRow("lower-case badge") << parse(R"({"id": 1, "badge_type": "important"})") << none << plain;
    QTest::newRow("other badge") << parse(R"({"id": 1, "badge_type": "INFO"})") << none << plain;
    QTest::newRow("read with URL") << parse(R"({"id": 1, "url": "https://a.example", "badge_type": "IMPORTANT"})")
                                   << QStringList{"1"} << read;
    QTest::newRow("read without URL") << parse(R"({"id": 1, "is_new": true})") << QStringList{"1"} << read;
    // The id is the number 7 and the stored mark the text "7"; they match because the id was
    // turned into text when the entry was read.
    QTest::newRow("number id, text mark") << parse(R"({"id": 7})") << QStringList{"7"} << read;
    QTest::newRow("text id, other mark") << parse(R"({"id": "7"})") << QStringList{"8"} << plain;
    QTest::newRow("no id, message mark") << parse(R"({"message": "hi"})") << QStringList{"hi"} << read;
}

void TestAnnouncements::states()
{
    QFETCH(ordered_json, entry);
    QFETCH(QStringList, marks);
    QFETCH(int, state);
    const std::optional<AnnouncementView> view = read_announcement(entry);
    // QVERIFY leaves the function when it fails, so the empty optional is not dereferenced on the
    // next line.
    QVERIFY(view);
    QCOMPARE(int(announcement_state(*view, marks)), state);
}

// Later entries in the received list are the newer ones. Of the six, the text, the entry for 無料
// and the one with a numeric message drop out, which leaves A, D and E, shown in reverse.
void TestAnnouncements::shown_newest_first_without_what_cannot_be_read()
{
    const ordered_json received = parse(R"([
        {"id": "A"}, "junk", {"id": "B", "target": "無料"}, {"id": "C", "message": 1}, {"id": "D"}, {"id": "E"}
    ])");
    // The outer parentheses are needed: without them the preprocessor would take the commas in the
    // braces for further macro arguments.
    QCOMPARE(marks_of(shown_announcements(received)), (QStringList{"E", "D", "A"}));
    // A single record that is not inside a list is not taken as a list of one.
    QVERIFY(shown_announcements(parse(R"({"id": "A"})")).isEmpty());
    QVERIFY(shown_announcements(parse("null")).isEmpty());
}

// The count covers entries that are readable, pass the audience filter and have no matching read
// mark. Missing keys or values that are not lists count as empty lists.
void TestAnnouncements::unread_count_data()
{
    QTest::addColumn<ordered_json>("settings");
    QTest::addColumn<int>("unread");

    QTest::newRow("defaults") << parse(R"({"announcements": [], "read_announcements": []})") << 0;
    QTest::newRow("keys missing") << parse("{}") << 0;
    // Ids 1, 3 and 5 pass the filter and none is read, so 3; the targets of 2 and 4 are not
    // accepted.
    QTest::newRow("unknown targets not counted")
        << parse(R"({"announcements": [{"id": 1}, {"id": 2, "target": "無料"}, {"id": 3, "target": "有料"},
                                      {"id": 4, "target": "beta"}, {"id": 5, "target": "有料のみ"}]})")
        << 3;
    // The types are crossed on purpose: id 7 meets the mark "7" and id "8" meets the mark 8, so
    // marks are compared as text from both sides.
    QTest::newRow("7 and \"7\" are one mark")
        << parse(R"({"announcements": [{"id": 7}, {"id": "8"}], "read_announcements": ["7", 8]})") << 0;
    QTest::newRow("marks of gone announcements")
        << parse(R"({"announcements": [{"id": 1}], "read_announcements": ["0", "2", "3"]})") << 1;
    // Both entries saying m share the mark m, so one read mark covers the two and only n is left.
    QTest::newRow("same message without id: one mark for both")
        << parse(R"({"announcements": [{"message": "m"}, {"message": "m"}, {"message": "n"}],
                     "read_announcements": ["m"]})")
        << 1;
    QTest::newRow("unreadable entries not counted")
        << parse(R"({"announcements": [{"id": 1}, "x", 2, {"id": [1]}, {"id": 3, "url": 0}]})") << 1;
    QTest::newRow("announcements not a list") << parse(R"({"announcements": {"id": 1}})") << 0;
    // The text "1" is not searched for the mark 1: a value that is not a list holds no marks, and
    // the entry stays unread.
    QTest::newRow("read marks not a list")
        << parse(R"({"announcements": [{"id": 1}], "read_announcements": "1"})") << 1;
}

void TestAnnouncements::unread_count()
{
    QFETCH(ordered_json, settings);
    QFETCH(int, unread);
    // The leading colons reach the free function; a plain unread_count would find the test slot of
    // that name, which takes no argument.
    QCOMPARE(::unread_count(AppSettings(settings)), unread);
}

// Adding returns true when the list changed and false when the mark was already there. A missing
// list is created, and a value that is not a list is replaced by a new one.
void TestAnnouncements::adding_a_read_mark_data()
{
    QTest::addColumn<ordered_json>("settings");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("added");
    QTest::addColumn<ordered_json>("marks_after");

    QTest::newRow("appended") << parse(R"({"read_announcements": ["1"]})") << "2" << true << parse(R"(["1", "2"])");
    // The mark "7" is recognised in the stored number 7, and the list is left as it was, number
    // included.
    QTest::newRow("already there as a number")
        << parse(R"({"read_announcements": [7]})") << "7" << false << parse("[7]");
    QTest::newRow("list missing") << parse(R"({"monitor": "all"})") << "a" << true << parse(R"(["a"])");
    QTest::newRow("not a list") << parse(R"({"read_announcements": "a"})") << "a" << true << parse(R"(["a"])");
    QTest::newRow("empty mark") << parse(R"({"read_announcements": []})") << "" << true << parse(R"([""])");
}

void TestAnnouncements::adding_a_read_mark()
{
    QFETCH(ordered_json, settings);
    QFETCH(QString, mark);
    QFETCH(bool, added);
    QFETCH(ordered_json, marks_after);
    AppSettings edited(settings);
    QCOMPARE(add_read_mark(edited, mark), added);
    QCOMPARE(edited["read_announcements"], marks_after);
    // Every other key stays as it was.
    ordered_json others = edited.json();
    // The list is erased from both copies, since a row may start without it; erasing a missing key
    // does nothing. The rest must then be equal.
    ordered_json others_before = settings;
    others.erase("read_announcements");
    others_before.erase("read_announcements");
    QCOMPARE(others, others_before);
}

void TestAnnouncements::long_messages_are_cut_where_shown_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    const QString at_bound(MAX_SHOWN_MESSAGE_CHARS, u'x');
    QTest::newRow("at the bound") << at_bound << at_bound;
    QTest::newRow("one past it") << at_bound + "y" << at_bound + "…";
    // Far past the bound, yet the result is the same as for one character too many.
    QTest::newRow("900 KiB") << QString(900 * 1024, u'x') << at_bound + "…";
    // An emoji across the cut is kept whole or not at all.
    QTest::newRow("emoji across the cut")
        << QString(MAX_SHOWN_MESSAGE_CHARS - 1, u'x') + "😀" << QString(MAX_SHOWN_MESSAGE_CHARS - 1, u'x') + "…";
}

// The box shows a bounded part of a message; the read mark of one without id stays the whole
// message, so marks made before match.
void TestAnnouncements::long_messages_are_cut_where_shown()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    const std::optional<AnnouncementView> view = read_announcement(ordered_json{{"message", message.toStdString()}});
    QVERIFY(view);
    QCOMPARE(view->message, shown);
    QCOMPARE(view->mark, message);
}

void TestAnnouncements::shown_and_counted_are_the_newest_within_the_bound()
{
    // 25000 has to stay above MAX_ANNOUNCEMENTS, or nothing would be cut off and the checks below
    // would lose their meaning.
    AppSettings settings = DEFAULT_SETTINGS;
    ordered_json list = ordered_json::array();
    for (int id = 1; id <= 25000; ++id)
        list.push_back({{"id", id}});
    settings["announcements"] = list;
    // One mark lies inside the newest entries and one outside. Only "25000" lowers the count, so
    // one less than the bound is unread; counting over the whole list would give 24998.
    settings["read_announcements"] = ordered_json::array({"25000", "1"});

    const QList<AnnouncementView> shown = shown_announcements(list);
    QCOMPARE(shown.size(), MAX_ANNOUNCEMENTS);
    QCOMPARE(shown.first().mark, QString("25000"));
    // Counting down from 25000, the oldest entry still shown is 25000 - MAX_ANNOUNCEMENTS + 1, as
    // both ends are included.
    QCOMPARE(shown.last().mark, QString::number(25000 - MAX_ANNOUNCEMENTS + 1));
    // The badge counts what the box can show and mark read.
    QCOMPARE(::unread_count(settings), MAX_ANNOUNCEMENTS - 1);
}

// Runs without an application object, since nothing here needs an event loop. The .moc file has to
// be included because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_APPLESS_MAIN(TestAnnouncements)
#include "tst_announcements.moc"
