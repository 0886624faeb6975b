// Renders the overlay window for every row of a settings table, or compares two such renders.
//
//   render_table render TABLE.json OUT_DIR
//   render_table compare DIR_A DIR_B [TOLERANCE]
//
// `render` writes, per row, the window's pixels with their alpha (<row>.png) and one line of
// geometry.txt (position, size, label text). Each row is rendered twice: in a window of its own,
// and in one window that goes through all rows in order by restyles and updates (seq_<row>),
// which catches sizes that depend on what was shown before. Rows give app settings, display
// settings (over the per-display defaults), events as seconds from now, whether the pointer
// lies over the window, and steps: other events shown after the row by a plain update
// (<row>_step<n>), as a running clock shows new countdown digits. Run it with the clock frozen (render_compare.sh uses
// faketime) so that both renders show the same time.
//
// `compare` exits 1 when a picture differs by more than TOLERANCE in any channel (default 0)
// or a geometry line differs, and writes diff_<row>.png for pictures that differ.

#include "overlay/clock_host.h"
#include "overlay/clock_window.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

using nlohmann::ordered_json;

namespace {

class TableHost final : public ClockHost
{
public:
    const AppSettings& live_settings() const override
    {
        return settings;
    }
    const EventsByMonitor& latest_events() const override
    {
        return events;
    }

    AppSettings settings = DEFAULT_SETTINGS;
    EventsByMonitor events;
};

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QList<CalendarEvent> events_of(const ordered_json& list)
{
    QList<CalendarEvent> events;
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    for (const ordered_json& e : list) {
        events.append({QString::fromStdString(e.value("title", std::string("予定"))),
                       now + std::chrono::seconds(e.value("start", 0LL)),
                       now + std::chrono::seconds(e.value("end", 3600LL))});
    }
    return events;
}

void load_row(TableHost& host, const ordered_json& row)
{
    host.settings = DEFAULT_SETTINGS;
    if (row.contains("app"))
        host.settings.json().update(row["app"]);
    ordered_json monitor = DEFAULT_MONITOR_SETTINGS;
    if (row.contains("monitor"))
        monitor.update(row["monitor"]);
    host.settings["monitors"] = ordered_json::object({{"0", monitor}});

    host.events.clear();
    host.events.insert(QStringLiteral("0"), events_of(row.value("events", ordered_json::array())));
}

void set_hover(ClockWindow& window, bool hovered)
{
    QCursor::setPos(hovered ? window.geometry().center() : QPoint(-500, -500));
    window.check_hover_state();
    settle();
}

void write_shot(ClockWindow& window, const QString& dir, const QString& name, QTextStream& geometry)
{
    settle();
    window.grab().toImage().convertToFormat(QImage::Format_ARGB32).save(dir + QLatin1Char('/') + name + ".png");
    geometry << name << ' ' << window.x() << ',' << window.y() << ' ' << window.width() << 'x' << window.height() << ' '
             << window.text_label()->text() << '\n';
}

// A row's steps: other events, shown by the window's own update as a new second shows them
// (the clock stands still, so only the countdown lines change).
void write_steps(ClockWindow& window,
                 TableHost& host,
                 const ordered_json& row,
                 const QString& dir,
                 const QString& name,
                 QTextStream& geometry)
{
    int index = 0;
    for (const ordered_json& step : row.value("steps", ordered_json::array())) {
        host.events.insert(QStringLiteral("0"), events_of(step.value("events", ordered_json::array())));
        window.update_time();
        write_shot(window, dir, name + "_step" + QString::number(++index), geometry);
    }
}

int render(const QString& table_path, const QString& out_dir)
{
    std::ifstream in(table_path.toStdString());
    const ordered_json table = ordered_json::parse(in);
    QDir().mkpath(out_dir);
    QFile geometry_file(out_dir + "/geometry.txt");
    if (!geometry_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    QTextStream geometry(&geometry_file);

    QScreen* screen = QGuiApplication::primaryScreen();
    for (const ordered_json& row : table) {
        TableHost host;
        load_row(host, row);
        ClockWindow window("0", screen, host);
        set_hover(window, row.value("hover", false));
        const QString name = QString::fromStdString(row["name"].get<std::string>());
        write_shot(window, out_dir, name, geometry);
        write_steps(window, host, row, out_dir, name, geometry);
    }

    TableHost host;
    load_row(host, table.front());
    auto window = std::make_unique<ClockWindow>("0", screen, host);
    for (const ordered_json& row : table) {
        const QString name = QString::fromStdString(row["name"].get<std::string>());
        set_hover(*window, false);
        load_row(host, row);
        window->apply_style();
        set_hover(*window, row.value("hover", false));
        write_shot(*window, out_dir, "seq_" + name, geometry);
        write_steps(*window, host, row, out_dir, "seq_" + name, geometry);
        // The same row once more through a plain update after its events went away: the
        // window must shrink back to the clocks alone.
        host.events.clear();
        window->update_time();
        write_shot(*window, out_dir, "seq_" + name + "_no_events", geometry);
    }
    return 0;
}

int compare(const QString& a, const QString& b, int tolerance)
{
    int failures = 0;
    const QStringList shots = QDir(a).entryList({"*.png"}, QDir::Files, QDir::Name);
    for (const QString& name : shots) {
        if (name.startsWith("diff_"))
            continue;
        const QImage left(a + '/' + name);
        const QImage right(b + '/' + name);
        if (left.size() != right.size()) {
            std::printf("%s: size %dx%d against %dx%d\n",
                        qPrintable(name),
                        left.width(),
                        left.height(),
                        right.width(),
                        right.height());
            ++failures;
            continue;
        }
        int worst = 0;
        long long differing = 0;
        QImage diff(left.size(), QImage::Format_ARGB32);
        diff.fill(Qt::white);
        for (int y = 0; y < left.height(); ++y) {
            for (int x = 0; x < left.width(); ++x) {
                const QRgb p = left.pixel(x, y);
                const QRgb q = right.pixel(x, y);
                const int d = std::max({std::abs(qRed(p) - qRed(q)),
                                        std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q)),
                                        std::abs(qAlpha(p) - qAlpha(q))});
                if (d > 0) {
                    ++differing;
                    diff.setPixel(x, y, qRgb(255, 255 - std::min(255, d * 8), 0));
                }
                worst = std::max(worst, d);
            }
        }
        if (worst > tolerance) {
            std::printf("%s: %lld pixels differ, by up to %d\n", qPrintable(name), differing, worst);
            diff.save(b + "/diff_" + name);
            ++failures;
        }
    }

    QFile ga(a + "/geometry.txt");
    QFile gb(b + "/geometry.txt");
    if (!ga.open(QIODevice::ReadOnly) || !gb.open(QIODevice::ReadOnly)) {
        std::printf("geometry.txt missing\n");
        return 1;
    }
    const QList<QByteArray> la = ga.readAll().split('\n');
    const QList<QByteArray> lb = gb.readAll().split('\n');
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i) {
        const QByteArray l = la.value(i);
        const QByteArray r = lb.value(i);
        if (l != r) {
            std::printf("geometry differs:\n  %s\n  %s\n", l.constData(), r.constData());
            ++failures;
        }
    }
    std::printf("%lld pictures compared, %d differences\n", static_cast<long long>(shots.size()), failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "render")
        return render(args[2], args[3]);
    if (args.size() >= 4 && args[1] == "compare")
        return compare(args[2], args[3], args.size() > 4 ? args[4].toInt() : 0);
    std::fprintf(stderr, "usage: render_table render TABLE OUT_DIR | compare DIR_A DIR_B [TOLERANCE]\n");
    return 2;
}
