#include "overlay/clock_window.h"
#include "support/fake_clock_host.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

using namespace std::chrono_literals;

// Runs on two screens of different sizes, at scale 1 and at scale 2 (tests/CMakeLists.txt).
class TestPanelBounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void long_text_stays_inside_the_work_area_data();
    void long_text_stays_inside_the_work_area();
    void margins_wider_than_the_area_leave_the_panel_whole();
};

void TestPanelBounds::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 2);
    qInfo("scale %g, screens %dx%d and %dx%d",
          QGuiApplication::primaryScreen()->devicePixelRatio(),
          QGuiApplication::screens()[0]->geometry().width(),
          QGuiApplication::screens()[0]->geometry().height(),
          QGuiApplication::screens()[1]->geometry().width(),
          QGuiApplication::screens()[1]->geometry().height());
}

void TestPanelBounds::long_text_stays_inside_the_work_area_data()
{
    // Tall: five clocks with dates in big type, higher than any of the screens. Wide: two clocks,
    // whose countdown lines are wider than any of them.
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("tall");
    for (const bool tall : {false, true}) {
        for (const int screen : {0, 1}) {
            for (const char* position : {"top-left", "top-right", "bottom-left", "bottom-right"})
                QTest::addRow("%s, screen %d, %s", tall ? "tall" : "wide", screen, position)
                    << screen << QString::fromLatin1(position) << tall;
        }
    }
}

void TestPanelBounds::long_text_stays_inside_the_work_area()
{
    QFETCH(int, screen);
    QFETCH(QString, position);
    QFETCH(bool, tall);
    nlohmann::ordered_json clocks = nlohmann::ordered_json::array();
    for (const char* zone : {"Asia/Tokyo", "America/New_York", "Europe/London", "UTC", "Australia/Sydney"}) {
        if (tall || clocks.size() < 2)
            clocks.push_back({{"label", "とても長いラベルの時計"}, {"timezone", zone}, {"show_date", tall}});
    }
    FakeClockHost host;
    const QString key = QString::number(screen);
    host.settings["monitors"][key.toStdString()] = {{"position", position.toStdString()},
                                                    {"margin_x", 30},
                                                    {"margin_y", 25},
                                                    {"font_size", tall ? 48 : 24},
                                                    {"countdown_font_size", tall ? 40 : 20},
                                                    {"clocks", clocks},
                                                    {"enable_countdown", true}};
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    // Latin text: its width does not hang on the CJK fonts at hand (wine has none).
    const QString title
        = QStringLiteral("Planning and budget meeting of all teams, with questions and answers. ").repeated(4);
    host.events[key] = {CalendarEvent{title, now + 1h, now + 2h},
                        CalendarEvent{title + QStringLiteral("の続き"), now + 3h, now + 4h},
                        CalendarEvent{QStringLiteral("昼食"), now + 5h, now + 6h}};

    QScreen* target = QGuiApplication::screens()[screen];
    ClockWindow window(key, target, host);
    const QRect area = target->availableGeometry();
    const QRect inside = area.adjusted(30, 25, -30, -25);
    QVERIFY2(inside.contains(window.geometry()),
             qPrintable(QStringLiteral("panel %1,%2 %3x%4 in %5,%6 %7x%8")
                            .arg(window.x())
                            .arg(window.y())
                            .arg(window.width())
                            .arg(window.height())
                            .arg(inside.x())
                            .arg(inside.y())
                            .arg(inside.width())
                            .arg(inside.height())));
    // The panel keeps its corner and margins.
    const QRect panel = window.geometry();
    QCOMPARE(position.startsWith("top") ? panel.top() : panel.bottom(),
             position.startsWith("top") ? inside.top() : inside.bottom());
    QCOMPARE(position.endsWith("left") ? panel.left() : panel.right(),
             position.endsWith("left") ? inside.left() : inside.right());
    // The label lays its text out inside the panel.
    QVERIFY(window.text_label()->sizeHint().width() <= panel.width());
    QVERIFY(window.text_label()->sizeHint().height() <= panel.height());
    // Wide lines are elided; in the tall text they are the countdown lines, which go first.
    if (!tall)
        QVERIFY(window.text_label()->text().contains(QStringLiteral("…")));
}

void TestPanelBounds::margins_wider_than_the_area_leave_the_panel_whole()
{
    // There is no room between the margins to fit into: the panel keeps its size and sits at its
    // margin, partly off the screen.
    FakeClockHost host;
    host.settings["monitors"]["1"] = {{"position", "top-left"}, {"margin_x", 2000}, {"margin_y", 10}};
    QScreen* target = QGuiApplication::screens()[1];
    ClockWindow window("1", target, host);
    QCOMPARE(window.size(), window.text_label()->sizeHint().expandedTo(QSize(160, 40)));
    QCOMPARE(window.pos(), target->availableGeometry().topLeft() + QPoint(2000, 10));
}

QTEST_MAIN(TestPanelBounds)
#include "tst_panel_bounds.moc"
