/*
 * Checks the announcement box by feeding it JSON entries through shown_announcements() and
 * inspecting the widgets it builds, found by object name or type. The tests cover the text and
 * style of an item, the order of items, the signals of the buttons, messages whose markup names
 * local files or links, and the time that large replies take. Each test builds its own box, so
 * none depends on what another left behind.
 */
#include "online/announcements.h"
#include "support/json_metatype.h"
#include "support/url_recorder.h"
#include "ui/announcement_box.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using nlohmann::ordered_json;

namespace {

// The list follows the order of the child widgets, not their position on the screen; the order
// test compares it directly.
QList<QLabel*> message_labels(const QWidget& box)
{
    return box.findChildren<QLabel*>("announcement_message");
}

} // namespace

// QtTest calls the private slots by itself. A slot ending in _data fills a table first, and the
// slot of the same name without the ending then runs once for each row.
class TestAnnouncementBox : public QObject
{
    Q_OBJECT

private slots:
    void states_data();
    void states();
    void newest_first_with_separators();
    void header_and_refresh_button();
    void buttons_report_their_announcement();
    void hostile_markup_data();
    void hostile_markup();
    void message_links_open_nothing();
    void large_replies_are_shown_at_once_data();
    void large_replies_are_shown_at_once();
};

// A row holds one entry, the ids marked as read, and the expected label text, label colour and
// button. The rows vary the badge, the is_new value, the link and the read mark, because these
// together decide how an item looks.
void TestAnnouncementBox::states_data()
{
    QTest::addColumn<ordered_json>("entry");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour"); // of the message label's style
    QTest::addColumn<QString>("button"); // object name, empty: none
    QTest::addColumn<QString>("button_style");

    // The place marker is the background colour: orange for an important item, light blue for
    // others, grey for one already read.
    const QString link_style = "background-color: %1; color: white; border-radius: 4px; padding: 6px; "
                               "font-weight: bold; margin-top: 5px; border: none;";
    const QString read_style = "background-color: #f1f5f9; color: #64748b; border: 1px solid #cbd5e1; "
                               "border-radius: 4px; padding: 6px; font-weight: bold; margin-top: 5px;";
    const QString important = "<span style='background-color: #ef4444; color: white;'>&nbsp;<b>重要</b>&nbsp;</span> "
                              "<b style='color: #dc2626;'>%1</b>";
    const QString fresh = "<span style='color: #f59e0b; font-weight: bold;'>【NEW!】</span> %1";
    const QString read = "<span style='color: #94a3b8;'>【既読】%1</span>";

    // Both signs are present here and the important badge wins: the text carries no NEW mark.
    QTest::newRow("IMPORTANT with is_new true, link") << ordered_json::parse(
        R"({"id": 1, "message": "m", "badge_type": "IMPORTANT", "is_new": true, "url": "https://a"})")
                                                      << QStringList{} << important.arg("m") << "#334155"
                                                      << "announcement_link" << link_style.arg("#f97316");
    // The important look can also come from is_new itself when it holds this word, without any
    // badge_type.
    QTest::newRow("is_new 重要, no link") << ordered_json::parse(R"({"id": 1, "message": "m", "is_new": "重要"})")
                                          << QStringList{} << important.arg("m") << "#334155"
                                          << "announcement_read" << read_style;
    // The value is the text "false", not the boolean, and the item is expected to be shown as new.
    QTest::newRow("is_new false as text")
        << ordered_json::parse(R"({"id": 1, "message": "m", "is_new": "false", "url": "https://a"})") << QStringList{}
        << fresh.arg("m") << "#334155"
        << "announcement_link" << link_style.arg("#38bdf8");
    // Simple markup in the message reaches the label unchanged, neither escaped nor removed.
    QTest::newRow("plain") << ordered_json::parse(R"({"id": 1, "message": "ただの<b>お知らせ</b>"})") << QStringList{}
                           << "ただの<b>お知らせ</b>"
                           << "#334155"
                           << "announcement_read" << read_style;
    QTest::newRow("plain with link") << ordered_json::parse(R"({"id": 1, "message": "m", "url": "https://a"})")
                                     << QStringList{} << "m"
                                     << "#334155"
                                     << "announcement_link" << link_style.arg("#38bdf8");
    // A read mark outranks the badge: the text turns grey with the read prefix, yet the link
    // button stays, in grey. The id is the number 7 and the mark the text "7", and they must
    // match.
    QTest::newRow("read with URL") << ordered_json::parse(
        R"({"id": 7, "message": "m", "badge_type": "IMPORTANT", "url": "https://a"})")
                                   << QStringList{"7"} << read.arg("m") << "#94a3b8"
                                   << "announcement_link" << link_style.arg("#94a3b8");
    // The same match with an id that is already text. Without a link, and with the item already
    // read, there is nothing left to click, so no button is expected.
    QTest::newRow("read without URL") << ordered_json::parse(R"({"id": "7", "message": "m", "is_new": true})")
                                      << QStringList{"7"} << read.arg("m") << "#94a3b8"
                                      << ""
                                      << "";
}

void TestAnnouncementBox::states()
{
    QFETCH(ordered_json, entry);
    QFETCH(QStringList, marks);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    QFETCH(QString, button);
    QFETCH(QString, button_style);

    // The entry is wrapped in an array because shown_announcements() takes a whole reply.
    AnnouncementBox box(shown_announcements(ordered_json::array({entry})), marks);
    const QList<QLabel*> labels = message_labels(box);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0]->text(), text);
    // These messages stay in the AutoText format, where Qt itself detects markup; hostile_markup()
    // expects RichText instead.
    QCOMPARE(labels[0]->textFormat(), Qt::AutoText);
    QVERIFY(labels[0]->wordWrap());
    QCOMPARE(labels[0]->styleSheet(), "color: " + colour + "; font-size: 12px; line-height: 1.4; border: none;");

    // The pattern leaves out the refresh button, whose name is refresh_btn, so only the buttons of
    // items are counted.
    const QList<QPushButton*> buttons = box.findChildren<QPushButton*>(QRegularExpression("^announcement_"));
    // For a row without a button the button_style column is never looked at.
    if (button.isEmpty()) {
        QVERIFY(buttons.isEmpty());
        return;
    }
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons[0]->objectName(), button);
    QCOMPARE(buttons[0]->text(), button == "announcement_link" ? QString("詳細はこちら") : QString("✔ 既読にする"));
    QCOMPARE(buttons[0]->styleSheet(), button_style);
    QCOMPARE(buttons[0]->cursor().shape(), Qt::PointingHandCursor);
}

void TestAnnouncementBox::newest_first_with_separators()
{
    // The reply lists the oldest entry first, so A, B, C must be shown as C, B, A.
    const ordered_json received = ordered_json::parse(R"([{"message": "A"}, {"message": "B"}, {"message": "C"}])");
    AnnouncementBox box(shown_announcements(received), {});

    QStringList texts;
    for (const QLabel* label : message_labels(box))
        texts.append(label->text());
    QCOMPARE(texts, (QStringList{"C", "B", "A"}));

    const auto* scroll = box.findChild<QScrollArea*>();
    QVERIFY(scroll);
    QCOMPARE(scroll->maximumHeight(), 220);
    QVERIFY(scroll->widgetResizable());
    QCOMPARE(scroll->frameShape(), QFrame::NoFrame);
    // Items and the rules between them, in order, then the closing stretch.
    QLayout* items = scroll->widget()->layout();
    // Three items, two separators and one stretch make 6 entries: items at 0, 2 and 4, separators
    // at 1 and 3, the stretch at 5. There is no separator before the first item or after the last.
    QCOMPARE(items->count(), 3 + 2 + 1);
    for (int i : {1, 3}) {
        QWidget* separator = items->itemAt(i)->widget();
        QVERIFY(separator);
        QCOMPARE(separator->maximumHeight(), 1);
        QCOMPARE(separator->styleSheet(), QString("background-color: #bae6fd; margin: 5px 0;"));
    }
    QVERIFY(items->itemAt(5)->spacerItem());
}

void TestAnnouncementBox::header_and_refresh_button()
{
    AnnouncementBox box(shown_announcements(ordered_json::parse(R"([{"id": 1}])")), {});
    QVERIFY(box.title().isEmpty());
    const auto labels = box.findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel* l) { return l->text() == "📢 お知らせ"; }));

    QPushButton* refresh = box.refresh_button();
    QCOMPARE(refresh->objectName(), QString("refresh_btn"));
    QCOMPARE(refresh->text(), QString("↻ 更新"));
    QVERIFY(refresh->isEnabled());
    QCOMPARE(refresh->cursor().shape(), Qt::PointingHandCursor);

    // The click comes before set_refreshing(true), since click() does nothing on a disabled
    // button.
    QSignalSpy clicked(&box, &AnnouncementBox::refresh_clicked);
    refresh->click();
    QCOMPARE(clicked.size(), 1);
    box.set_refreshing(true);
    QCOMPARE(refresh->text(), QString("更新中..."));
    QVERIFY(!refresh->isEnabled());
    // Switching back must restore both the text and the enabled state, or the button could not be
    // used a second time.
    box.set_refreshing(false);
    QCOMPARE(refresh->text(), QString("↻ 更新"));
    QVERIFY(refresh->isEnabled());
}

void TestAnnouncementBox::buttons_report_their_announcement()
{
    // The first entry has a link and an id, the second has neither. The second must therefore be
    // reported by its message, which takes the place of the missing id.
    const ordered_json received = ordered_json::parse(R"([
        {"id": 7, "message": "with link", "url": "file:///etc/passwd"},
        {"message": "no id, no link"}
    ])");
    AnnouncementBox box(shown_announcements(received), {});
    QSignalSpy links(&box, &AnnouncementBox::link_clicked);
    QSignalSpy reads(&box, &AnnouncementBox::read_clicked);

    box.findChild<QPushButton*>("announcement_link")->click();
    box.findChild<QPushButton*>("announcement_read")->click();

    QCOMPARE(links.size(), 1);
    // The box hands the address on as it was received, whatever its scheme; deciding what to do
    // with it is left to the receiver of the signal. The number 7 arrives as text.
    QCOMPARE(links[0][0].toString(), QString("file:///etc/passwd"));
    QCOMPARE(links[0][1].toString(), QString("7"));
    QCOMPARE(reads.size(), 1);
    QCOMPARE(reads[0][0].toString(), QString("no id, no link"));
}

// Each row pairs a message with what must remain of it. A %1 in the message stands for an image
// path that the test fills in, as the file exists only while the test runs.
void TestAnnouncementBox::hostile_markup_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("plain"); // what the label keeps of it

    QTest::newRow("endless device") << "見て<img src=\"/dev/zero\">ね"
                                    << "見てね";
    QTest::newRow("local image") << "<img src=\"%1\">画像"
                                 << "画像";
    // The &lt; must stay escaped in the result: the label shows rich text, where a bare < could
    // start a tag.
    QTest::newRow("style sheet import from a device") << "前&lt;<style>@import url(/dev/zero);</style>後"
                                                      << "前&lt;後";
    // Qt shows nothing after such a link, so nothing is kept.
    QTest::newRow("style sheet link to a device") << "<link rel=stylesheet type=text/css href=/dev/zero>a"
                                                  << "";
    QTest::newRow("background image") << "<p style='background-image: url(%1)'>背景</p>"
                                      << "背景";
}

// The label must neither hang nor show a local file; the message is kept as plain text.
void TestAnnouncementBox::hostile_markup()
{
    QFETCH(QString, message);
    QFETCH(QString, plain);
    QTemporaryDir dir;
    const QString image = dir.filePath("large.png");
    // The image must really exist, since a missing file could not make the label tall and the
    // height check would prove nothing.
    QImage(300, 300, QImage::Format_RGB32).save(image);
    // QString::arg() prints a warning when the text has no place marker, and some rows have none.
    message = message.contains("%1") ? message.arg(image) : message;

    // Runs the message once without a badge and once as important, because the important text is
    // wrapped in further markup.
    for (const char* badge : {"", "IMPORTANT"}) {
        ordered_json entry{{"id", 1}, {"message", message.toStdString()}, {"badge_type", badge}};
        AnnouncementBox box(shown_announcements(ordered_json::array({entry})), {});
        box.resize(400, 300);
        box.show();
        // Showing and grabbing the box forces layout and painting, the steps in which a label
        // would load what its markup refers to.
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.grab();
        QLabel* label = message_labels(box).value(0);
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::RichText);
        // The badge comes before an important message, so only the end of the text is compared;
        // without a badge the whole text must match.
        if (*badge)
            QVERIFY2(label->text().endsWith("<b style='color: #dc2626;'>" + plain + "</b>"), qPrintable(label->text()));
        else
            QCOMPARE(label->text(), plain);
        QVERIFY(!label->text().contains("<img") && !label->text().contains("url(") && !label->text().contains("<link")
                && !label->text().contains("<style"));
        // A shown 300-pixel image would make the label at least that tall.
        QVERIFY2(label->sizeHint().height() < 100, qPrintable(QString::number(label->sizeHint().height())));
    }
}

void TestAnnouncementBox::message_links_open_nothing()
{
    // Created before the box, so a link that was followed would be recorded here and not opened on
    // the desktop.
    UrlRecorder recorder;
    const ordered_json entry{
        {"id", 1}, {"message", "<a href='file:///etc/passwd'>ここ</a>と<a href='https://x.example'>ここ</a>"}};
    AnnouncementBox box(shown_announcements(ordered_json::array({entry})), {});
    box.resize(400, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QLabel* label = message_labels(box).value(0);
    QSignalSpy activated(label, &QLabel::linkActivated);

    QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
    QVERIFY(!label->openExternalLinks());
    // Clicks at x = 2, 8, 14 and so on across the middle of the label, so the links are tried
    // without knowing where the font places them.
    for (int x = 2; x < label->width(); x += 6)
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(x, label->height() / 2));
    // Both ways out are checked: the label's signal to the program, and the desktop service that
    // Qt calls by itself when external links are enabled.
    QCOMPARE(activated.size(), 0);
    QVERIFY(recorder.opened.isEmpty());
}

void TestAnnouncementBox::large_replies_are_shown_at_once_data()
{
    // "many", "long" and "markup" name a way to build the reply; other values are themselves the
    // piece of markup to repeat.
    QTest::addColumn<QString>("kind");

    QTest::newRow("25,000 small entries") << "many";
    QTest::newRow("one rich-text message of 900 KiB") << "long";
    QTest::newRow("messages of 20 KiB of markup") << "markup";
    // Qt lays out nested tables again at every level: 130 of them never finished.
    QTest::newRow("messages of nested tables") << "<table><tr><td>";
    QTest::newRow("messages of nested lists") << "<ul><li>";
    QTest::newRow("messages of nested quotes") << "<blockquote>";
    QTest::newRow("messages of nested divisions") << "<div style='margin: 1px'>";
}

// The box is built on the GUI thread, clocks included: whatever a reply within its size limit
// holds, it shows at most MAX_ANNOUNCEMENTS items of at most MAX_SHOWN_MESSAGE_CHARS each.
void TestAnnouncementBox::large_replies_are_shown_at_once()
{
    QFETCH(QString, kind);
    ordered_json list = ordered_json::array();
    if (kind == "many") {
        for (int id = 0; id < 25000; ++id)
            list.push_back({{"id", id}, {"message", "m"}});
    } else if (kind == "long") {
        std::string message;
        // The piece is 44 bytes long, so 20946 copies give 921624 bytes, just past the 921600
        // asked for.
        while (message.size() < 900 * 1024)
            message += "<b>announcement</b> text <i>with</i> markup ";
        list.push_back({{"id", 1}, {"message", message}});
    } else {
        const std::string piece = kind == "markup" ? "<span style='color: red'>x</span>" : kind.toStdString();
        std::string message;
        // The table, list, quote and division pieces are never closed, so every copy opens one
        // level deeper: 20480 bytes of the 8-byte <ul><li> make 2560 levels. The span piece closes
        // itself and stays flat.
        while (message.size() < 20 * 1024)
            message += piece;
        for (int id = 0; id < 50; ++id)
            list.push_back({{"id", id}, {"message", message}});
    }
    // Fonts and style machinery are loaded once per program; the dialog has done that already.
    {
        AnnouncementBox warm_up({}, {});
        warm_up.grab();
    }
    QElapsedTimer clock;
    clock.start();
    // The measured time covers preparing the entries as well as building and drawing the box.
    // grab() lays out and paints without the window being shown, so the window manager's delays do
    // not count.
    const QList<AnnouncementView> shown = shown_announcements(list);
    AnnouncementBox box(shown, {});
    box.resize(500, 300);
    box.grab();
    const qint64 elapsed = clock.elapsed();
    qInfo() << "built, laid out and drawn in" << elapsed << "ms";

    // With the single long message the smaller value is 1; a reply with more entries than the
    // limit must be cut to exactly MAX_ANNOUNCEMENTS.
    QCOMPARE(shown.size(), std::min<qsizetype>(MAX_ANNOUNCEMENTS, qsizetype(list.size())));
    QCOMPARE(message_labels(box).size(), shown.size());
    // The extra 300 characters leave some slack above the limit, so this checks that long text was
    // cut, not the exact place of the cut.
    for (const QLabel* label : message_labels(box))
        QVERIFY(label->text().size() < MAX_SHOWN_MESSAGE_CHARS + 300);
    // A Release build takes some tens of milliseconds; this catches what took 40 s, also in a
    // sanitizer build on a busy machine.
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
}

// Creates the QApplication that widgets need and runs the slots. The .moc file is included because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAnnouncementBox)
#include "tst_announcement_box.moc"
