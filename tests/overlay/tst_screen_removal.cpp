#include "overlay/clock_window.h"
#include "support/fake_clock_host.h"
#include "support/stdout_capture.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

using nlohmann::ordered_json;

namespace {

// A display that comes and goes, with a work area smaller than the screen (a top panel).
class PluggedScreen : public QPlatformScreen
{
public:
    QRect geometry() const override { return {2000, 0, 800, 600}; }
    QRect availableGeometry() const override { return {2000, 50, 800, 550}; }
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_ARGB32_Premultiplied; }
};

QScreen* plug_screen()
{
    const auto before = QGuiApplication::screens().size();
    QWindowSystemInterface::handleScreenAdded(new PluggedScreen);
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.size() > before ? screens.last() : nullptr;
}

} // namespace

class TestScreenRemoval : public QObject
{
    Q_OBJECT

private slots:
    void places_in_work_area_of_its_screen();
    void removed_screen_is_never_touched();
};

void TestScreenRemoval::places_in_work_area_of_its_screen()
{
    QScreen* screen = plug_screen();
    QVERIFY(screen);
    FakeClockHost host;
    {
        ClockWindow window("1", screen, host);
        QCOMPARE(window.pos(), QPoint(2000 + 800 - window.width() - 20, 50 + 550 - window.height() - 20));

        host.settings["monitors"]["1"] = ordered_json{{"position", "top-left"}, {"margin_x", 0}, {"margin_y", 0}};
        window.apply_style();
        QCOMPARE(window.pos(), QPoint(2000, 50));
    }
    QWindowSystemInterface::handleScreenRemoved(screen->handle());
}

void TestScreenRemoval::removed_screen_is_never_touched()
{
    QScreen* screen = plug_screen();
    QVERIFY(screen);
    FakeClockHost host;
    ClockWindow window("1", screen, host);
    const QPoint place = window.pos();

    QWindowSystemInterface::handleScreenRemoved(screen->handle());
    QVERIFY(!window.display());

    // A new text would need placing: the update reports it and the window stays put.
    StdoutCapture out;
    QVERIFY(out.is_active());
    host.settings["monitors"]["1"] = ordered_json{{"font_size", 60}};
    window.apply_style();
    window.update_time();
    // Qt Test writes its own warnings to the same output; only the program's lines count.
    QStringList lines = out.take_lines();
    lines.removeIf([](const QString& line) { return line.startsWith("QWARN") || line.startsWith("QDEBUG"); });
    QVERIFY2(!lines.isEmpty(), "the failed placement prints its line");
    for (const QString& line : lines)
        QVERIFY2(line.startsWith("Clock update error: "), qPrintable(line));
    QCOMPARE(window.pos(), place);
}

QTEST_MAIN(TestScreenRemoval)
#include "tst_screen_removal.moc"
