/*
 * Builds real clock windows against a fake host whose settings are a JSON object, then reads back
 * position, colours, flags, label text and printed errors. A test writes settings first and
 * constructs the window, or changes them later and calls apply_style() for a restyle or
 * update_time() for a tick. The monitor name given to the constructor picks the record under
 * "monitors" that the window reads. Hover results arrive through a timer, so those checks wait on
 * the event loop; the others read the state directly after the call.
 */
#include "overlay/clock_window.h"
#include "support/fake_clock_host.h"
#include "support/json_metatype.h"
#include "support/stdout_capture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

using nlohmann::ordered_json;

namespace {

// Counts the hides a window goes through: setting flags hides it and re-creates its native window.
class HideCounter : public QObject
{
public:
    int hides = 0;

protected:
    // Returning false passes the event on, so the watched window still handles its own hide and
    // the count does not alter behaviour.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

// Gives null when there is a single screen. initTestCase() turns that into a failure, and since Qt
// Test runs no test functions after a failed initTestCase(), the tests can use the result
// unchecked.
QScreen* secondary_screen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.size() > 1 ? screens[1] : nullptr;
}

} // namespace

// Qt Test runs the private slots in declaration order, and a slot ending in _data supplies the
// rows for the slot it is named after. Each function or row builds its own host and windows, but
// the mouse cursor is shared by the whole program.
class TestClockWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void styles_from_defaults_without_record();
    void places_in_corner_data();
    void places_in_corner();
    void background_colour_data();
    void background_colour();
    void hover_lowers_background_only_data();
    void hover_lowers_background_only();
    void hover_poll_runs_only_with_fade();
    void restyle_keeps_flags_and_native_window();
    void stay_on_top_toggles_flags();
    void same_text_touches_nothing();
    void keeps_minimum_size();
    void unshowable_text_keeps_its_corner();
};

void TestClockWindow::initTestCase()
{
    QVERIFY2(secondary_screen(), "the test runs with two screens (offscreen configfile)");
    // The corner tests have this rectangle written into their numbers. Its origin is off zero on
    // both axes, so a placement that forgot the screen offset would show up.
    QCOMPARE(secondary_screen()->availableGeometry(), QRect(1280, 200, 1024, 768));
}

void TestClockWindow::styles_from_defaults_without_record()
{
    // The host is declared before the window so that it outlives it: the window goes back to it
    // for settings at later restyles and ticks.
    FakeClockHost host;
    ClockWindow window("0", QGuiApplication::primaryScreen(), host);

    QVERIFY(window.isVisible());
    // With no record the alpha equals that of 50 percent: 50 * 255 / 100 = 127.5, cut to 127.
    QCOMPARE(window.background_color(), QColor(0, 0, 0, 127));
    QCOMPARE(window.corner_radius(), 10.0);
    QVERIFY(window.text_label()->styleSheet().contains("padding: 15px"));
    QCOMPARE(window.text_label()->alignment(), Qt::AlignCenter);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() and bottom() name the last pixel inside the area, one less than the edge,
    // hence the + 1 before taking off the window size and the margin of 20.
    QCOMPARE(window.pos(), QPoint(area.right() + 1 - window.width() - 20, area.bottom() + 1 - window.height() - 20));
    QVERIFY(window.testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowTransparentForInput));
}

void TestClockWindow::places_in_corner_data()
{
    QTest::addColumn<ordered_json>("position");
    QTest::addColumn<int>("expected_x"); // -1: right edge minus width and margin
    QTest::addColumn<int>("expected_y"); // -1: bottom edge minus height and margin

    // The secondary work area is (1280, 200) 1024 x 768; margins are 30 and 40.
    QTest::newRow("top-left") << ordered_json("top-left") << 1310 << 240;
    QTest::newRow("top-right") << ordered_json("top-right") << -1 << 240;
    QTest::newRow("bottom-left") << ordered_json("bottom-left") << 1310 << -1;
    QTest::newRow("bottom-right") << ordered_json("bottom-right") << -1 << -1;
    QTest::newRow("unknown ignores margins") << ordered_json("middle") << 1280 << 200;
    QTest::newRow("not text") << ordered_json(3) << 1280 << 200;
}

void TestClockWindow::places_in_corner()
{
    QFETCH(ordered_json, position);
    QFETCH(int, expected_x);
    QFETCH(int, expected_y);

    FakeClockHost host;
    host.settings["monitors"]["1"] = ordered_json{{"position", position}, {"margin_x", 30}, {"margin_y", 40}};
    ClockWindow window("1", secondary_screen(), host);

    // The window size depends on the rendered text, so far edges are worked out after
    // construction. A window 300 wide would sit at 1280 + 1024 - 300 - 30 = 1974.
    const int x = expected_x >= 0 ? expected_x : 1280 + 1024 - window.width() - 30;
    const int y = expected_y >= 0 ? expected_y : 200 + 768 - window.height() - 40;
    QCOMPARE(window.pos(), QPoint(x, y));
}

void TestClockWindow::background_colour_data()
{
    QTest::addColumn<ordered_json>("bg_color");
    QTest::addColumn<ordered_json>("bg_opacity");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("colour at 50%") << ordered_json("#10b981") << ordered_json(50) << QColor(0x10, 0xb9, 0x81, 127);
    QTest::newRow("upper-case digits") << ordered_json("#FFA0B0") << ordered_json(100) << QColor(255, 160, 176, 255);
    QTest::newRow("first character not examined")
        << ordered_json("x102030") << ordered_json(10) << QColor(16, 32, 48, 25);
    // The é takes two bytes in UTF-8 but one UTF-16 unit, so the digits still start at index 1.
    // Counting bytes would make this text too long.
    QTest::newRow("wide first character not examined")
        << ordered_json("é102030") << ordered_json(10) << QColor(16, 32, 48, 25);
    // This character is a surrogate pair, which shifts the digits by one unit and makes the text
    // eight units long instead of seven.
    QTest::newRow("first character of two units is black")
        << ordered_json("😀102030") << ordered_json(50) << QColor(0, 0, 0, 127);
    // The full-width １ counts as a digit in Unicode but is not a hexadecimal digit here.
    QTest::newRow("wide digit is black") << ordered_json("#１02030") << ordered_json(50) << QColor(0, 0, 0, 127);
    QTest::newRow("five digits is black") << ordered_json("#12345") << ordered_json(50) << QColor(0, 0, 0, 127);
    QTest::newRow("short form is black") << ordered_json("#fff") << ordered_json(50) << QColor(0, 0, 0, 127);
    // The fallback replaces only the colour; the opacity setting still applies, so black comes out
    // with alpha 0 here.
    QTest::newRow("name is black") << ordered_json("red") << ordered_json(0) << QColor(0, 0, 0, 0);
    QTest::newRow("not text is black") << ordered_json(255) << ordered_json(50) << QColor(0, 0, 0, 127);
    // A plain number conversion would accept "+1" as 1 and give the colour (1, 1, 1), so the
    // digits have to be checked themselves.
    QTest::newRow("sign is not a digit") << ordered_json("#+1+1+1") << ordered_json(50) << QColor(0, 0, 0, 127);
    QTest::newRow("opacity above 100 is opaque")
        << ordered_json("#000000") << ordered_json(150) << QColor(0, 0, 0, 255);
    QTest::newRow("negative opacity is clear") << ordered_json("#000000") << ordered_json(-5) << QColor(0, 0, 0, 0);
    // Text is not converted to a number: 80 percent would give alpha 204, while the default gives
    // 127.
    QTest::newRow("opacity as text reads default")
        << ordered_json("#000000") << ordered_json("80") << QColor(0, 0, 0, 127);
}

void TestClockWindow::background_colour()
{
    QFETCH(ordered_json, bg_color);
    QFETCH(ordered_json, bg_opacity);
    QFETCH(QColor, expected);

    FakeClockHost host;
    host.settings["monitors"]["0"] = ordered_json{{"bg_color", bg_color}, {"bg_opacity", bg_opacity}};
    ClockWindow window("0", QGuiApplication::primaryScreen(), host);
    QCOMPARE(window.background_color(), expected);
}

void TestClockWindow::hover_lowers_background_only_data()
{
    QTest::addColumn<int>("hover_bg_opacity");
    QTest::addColumn<int>("hovered_alpha");

    QTest::newRow("lower hover opacity") << 10 << 25;
    // The lower of the two opacities wins. The window's own 80 percent is 204; a hover value of 90
    // would be 229 and is passed over, while 10 in the row above gives 25.
    QTest::newRow("higher hover opacity keeps own") << 90 << 204;
}

void TestClockWindow::hover_lowers_background_only()
{
    QFETCH(int, hover_bg_opacity);
    QFETCH(int, hovered_alpha);

    FakeClockHost host;
    host.settings["hover_fade"] = true;
    host.settings["hover_bg_opacity"] = hover_bg_opacity;
    host.settings["monitors"]["0"] = ordered_json{{"bg_opacity", 80}};
    ClockWindow window("0", QGuiApplication::primaryScreen(), host);
    QCOMPARE(window.background_color().alpha(), 204);

    QCursor::setPos(window.geometry().center());
    // The cursor move alone changes nothing in the window. The macro runs the event loop until the
    // poll timer has noticed the pointer.
    QTRY_VERIFY(window.hovering());
    QCOMPARE(window.background_color().alpha(), hovered_alpha);
    // The markup carries alpha as a fraction: 127 / 255 = 0.498. Both rows expect the same value,
    // so hover_bg_opacity does not feed it.
    QVERIFY(window.text_label()->text().contains("0.4980392156862745"));

    // Switching the fade off returns the normal look in that restyle, pointer still inside.
    host.settings["hover_fade"] = false;
    window.apply_style();
    QVERIFY(!window.hovering());
    QCOMPARE(window.background_color().alpha(), 204);
    QVERIFY(window.text_label()->text().contains("1.0)"));

    host.settings["hover_fade"] = true;
    window.apply_style();
    QTRY_VERIFY(window.hovering());
    // Five pixels outside the corner is enough to end the hover, and it leaves the shared cursor
    // off the panel for the next row.
    QCursor::setPos(window.geometry().topLeft() - QPoint(5, 5));
    QTRY_VERIFY(!window.hovering());
}

void TestClockWindow::hover_poll_runs_only_with_fade()
{
    FakeClockHost host;
    ClockWindow window("0", QGuiApplication::primaryScreen(), host);
    // Takes the first QTimer found among the window's children, so another timer added to the
    // window could be picked up here instead.
    auto* poll = window.findChild<QTimer*>();
    QVERIFY(poll);
    QVERIFY(!poll->isActive());

    // With the fade off the pointer over the panel changes nothing: nobody looks.
    QCursor::setPos(window.geometry().center());
    // Long enough for two periods of the 100 ms poll, had it been running.
    QTest::qWait(250);
    QVERIFY(!window.hovering());

    host.settings["hover_fade"] = true;
    window.apply_style();
    QVERIFY(poll->isActive());
    QCOMPARE(poll->interval(), 100);
    QTRY_VERIFY(window.hovering());

    // A restyle that keeps the fade on keeps polling; one that turns it off stops.
    window.apply_style();
    QVERIFY(poll->isActive());
    host.settings["hover_fade"] = false;
    window.apply_style();
    QVERIFY(!poll->isActive());
    QVERIFY(!window.hovering());

    // A window built with the fade on polls from the start.
    host.settings["hover_fade"] = true;
    ClockWindow fading("0", QGuiApplication::primaryScreen(), host);
    QVERIFY(fading.findChild<QTimer*>()->isActive());
    QCursor::setPos(fading.geometry().topLeft() - QPoint(5, 5));
}

void TestClockWindow::restyle_keeps_flags_and_native_window()
{
    FakeClockHost host;
    ClockWindow window("0", QGuiApplication::primaryScreen(), host);
    const WId native = window.winId();
    // Installed after construction, so only hides caused by later restyles count. Being declared
    // after the window, it is destroyed first, and Qt then drops it as a filter.
    HideCounter counter;
    window.installEventFilter(&counter);

    host.settings["monitors"]["0"] = ordered_json{{"bg_color", "#ff0000"}, {"font_size", 40}};
    window.apply_style();

    QCOMPARE(counter.hides, 0);
    // A re-created native window would normally come with a new id, so this backs up the hide
    // count.
    QCOMPARE(window.winId(), native);
    QCOMPARE(window.background_color(), QColor(255, 0, 0, 127));
}

void TestClockWindow::stay_on_top_toggles_flags()
{
    FakeClockHost host;
    ClockWindow window("0", QGuiApplication::primaryScreen(), host);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    HideCounter counter;
    window.installEventFilter(&counter);

    host.settings["stay_on_top"] = false;
    window.apply_style();
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing one flag must leave the others standing; without this one the panel would start to
    // catch clicks.
    QVERIFY(window.windowFlags().testFlag(Qt::WindowTransparentForInput));
    // Qt hides a window when its flags are set, so the restyle has to show it again.
    QVERIFY(window.isVisible());
    QCOMPARE(counter.hides, 1);

    host.settings["stay_on_top"] = true;
    window.apply_style();
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    // The counter is not reset between toggles: one hide for each, two in total.
    QCOMPARE(counter.hides, 2);
}

void TestClockWindow::same_text_touches_nothing()
{
    FakeClockHost host;
    // Without seconds the text changes once a minute, so two renders in a row nearly always match.
    host.settings["monitors"]["0"] = ordered_json{{"show_seconds", false}};
    ClockWindow window("0", QGuiApplication::primaryScreen(), host);
    const QPoint place = window.pos();

    // Mark the label and the place: an update that sets the text again would undo both. A
    // second try covers the minute turning between the two renders.
    for (int attempt = 0; attempt < 2; ++attempt) {
        window.apply_style();
        window.text_label()->setText("mark");
        window.move(place + QPoint(1, 1));
        // The new render differs from "mark", so the label can only keep it if the comparison is
        // with the last rendered text and not with what the label holds.
        window.update_time();
        if (window.text_label()->text() == "mark")
            break;
    }
    QCOMPARE(window.text_label()->text(), QString("mark"));
    QCOMPARE(window.pos(), place + QPoint(1, 1));

    // A restyle always renders afresh.
    window.apply_style();
    QVERIFY(window.text_label()->text() != "mark");
    QCOMPARE(window.pos(), place);
}

void TestClockWindow::keeps_minimum_size()
{
    FakeClockHost host;
    // A small font, no padding, no label and no date keep the content below the minimum, so the
    // size checked next comes from the limit alone.
    host.settings["monitors"]["0"]
        = ordered_json{{"font_size", 10},
                       {"padding", 0},
                       {"show_seconds", false},
                       {"clocks", ordered_json::array({{{"label", ""}, {"timezone", "UTC"}, {"show_date", false}}})}};
    ClockWindow window("0", QGuiApplication::primaryScreen(), host);
    QCOMPARE(window.size(), QSize(160, 40));

    host.settings["monitors"]["0"]["font_size"] = 120;
    window.apply_style();
    QVERIFY(window.width() > 160);
    QVERIFY(window.height() > 40);
}

void TestClockWindow::unshowable_text_keeps_its_corner()
{
    // Capturing starts before the window exists because construction already tries to render and
    // can print the error.
    StdoutCapture out;
    QVERIFY(out.is_active());
    // Taking the lines also empties the capture, so each check sees just what was printed since
    // the previous one. Qt Test's own warning and debug lines are dropped.
    const auto program_lines = [&] {
        QStringList lines = out.take_lines();
        lines.removeIf([](const QString& line) { return line.startsWith("QWARN") || line.startsWith("QDEBUG"); });
        return lines;
    };

    // A hand-edited file: the clocks are not a list.
    FakeClockHost host;
    host.settings["monitors"]["1"] = ordered_json{{"clocks", "Tokyo"}, {"position", "top-right"}};
    ClockWindow window("1", secondary_screen(), host);
    QVERIFY(window.text_label()->text().isEmpty());
    QVERIFY(window.width() >= 160 && window.height() >= 40);
    QCOMPARE(window.pos(), QPoint(1280 + 1024 - window.width() - 20, 200 + 20));

    for (int tick = 0; tick < 5; ++tick)
        window.update_time();
    // Construction and five ticks meet the same fault, yet one line is printed.
    QCOMPARE(program_lines(), QStringList{"Clock update error: clocks is not a list"});

    // The corner follows the settings even while the text cannot be shown.
    host.settings["monitors"]["1"]["position"] = "bottom-left";
    window.apply_style();
    QCOMPARE(window.pos(), QPoint(1280 + 20, 200 + 768 - window.height() - 20));

    // Another error is a line of its own, once.
    host.settings["monitors"]["1"]["clocks"] = ordered_json::array({5});
    for (int tick = 0; tick < 3; ++tick)
        window.update_time();
    // This also covers the restyle above, which met the old error again and must have printed
    // nothing.
    QCOMPARE(program_lines(), QStringList{"Clock update error: clock entry is not a record"});

    // Once mended the text shows; a later fault is reported afresh.
    host.settings["monitors"]["1"].erase("clocks");
    window.apply_style();
    QVERIFY(window.text_label()->text().contains("日本"));
    // A good render prints nothing but clears the remembered error; otherwise the same message
    // would stay silent in the last check.
    QCOMPARE(program_lines(), QStringList());
    host.settings["monitors"]["1"]["clocks"] = "Tokyo";
    window.apply_style();
    window.update_time();
    QCOMPARE(program_lines(), QStringList{"Clock update error: clocks is not a list"});
}

// The test class is declared in a .cpp file, so its moc output has to be included here, after the
// class definition.
QTEST_MAIN(TestClockWindow)
#include "tst_clock_window.moc"
