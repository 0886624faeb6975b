#include "overlay/clock_window.h"

#include "overlay/clock_host.h"
#include "overlay/clock_label.h"
#include "overlay/clock_text.h"
#include "settings/diagnostics.h"
#include "settings/value_readers.h"

#include <QCursor>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

double number_or(const MonitorSettings& record, std::string_view key, double missing)
{
    const auto* v = find_value(record, key);
    if (!v)
        return missing;
    return read_number(*v).value_or(missing);
}

long long whole_or(const nlohmann::ordered_json& record, std::string_view key, long long missing)
{
    const auto* v = find_value(record, key);
    if (!v)
        return missing;
    return read_whole_number(*v).value_or(missing);
}

Qt::Alignment alignment_for(const MonitorSettings& record)
{
    const QString text = read_text(record, "text_alignment", QStringLiteral("center"));
    if (text == QLatin1String("left"))
        return Qt::AlignLeft | Qt::AlignVCenter;
    if (text == QLatin1String("right"))
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignCenter;
}

} // namespace

ClockWindow::ClockWindow(const QString& monitor_idx_str, QScreen* screen, ClockHost& manager)
    : QWidget(nullptr)
    , monitor_idx_str(monitor_idx_str)
    , monitor_key(monitor_idx_str.toStdString())
    , target_screen(screen)
    , manager(manager)
{
    init_ui();
    hover_timer = new QTimer(this);
    hover_timer->setInterval(100);
    connect(hover_timer, &QTimer::timeout, this, &ClockWindow::check_hover_state);
    sync_hover_poll();
}

const MonitorSettings& ClockWindow::screen_settings() const
{
    const auto* monitors = find_value(manager.live_settings(), "monitors");
    if (monitors) {
        if (const auto* record = find_value(*monitors, monitor_key))
            return *record;
    }
    return DEFAULT_MONITOR_SETTINGS;
}

void ClockWindow::init_ui()
{
    setAttribute(Qt::WA_TranslucentBackground);
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label = new ClockLabel(this);
    label->setTextFormat(Qt::RichText);
    layout->addWidget(label);
    apply_style();
}

void ClockWindow::apply_window_flags(Qt::WindowFlags flags)
{
    if (windowFlags() == flags)
        return;
    setWindowFlags(flags);
    show();
    // On X11, re-creating the native window after a flag change leaves its input shape covering
    // the whole rectangle; setting the flags on the shown window restores the empty shape.
    if (QWindow* native = windowHandle()) {
        native->setFlags(flags & ~Qt::WindowTransparentForInput);
        native->setFlags(flags);
    }
}

void ClockWindow::apply_style()
{
    sync_hover_poll();
    const AppSettings& app = manager.live_settings();
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::Tool | Qt::WindowTransparentForInput;
    if (read_flag(app, "stay_on_top", true))
        flags |= Qt::WindowStaysOnTopHint;
    apply_window_flags(flags);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);

    const MonitorSettings& ms = screen_settings();
    label->setAlignment(alignment_for(ms));

    double opacity = number_or(ms, "bg_opacity", 50);
    if (is_hovering)
        opacity = std::min(number_or(app, "hover_bg_opacity", 10), opacity);
    const int alpha = std::clamp(alpha_from_percent(opacity), 0, 255);
    const Rgb rgb = [&] {
        const auto* v = find_value(ms, "bg_color");
        return v ? read_hex_rgb(*v).value_or(Rgb{}) : Rgb{};
    }();
    bg_color_obj = QColor(rgb.red, rgb.green, rgb.blue, alpha);
    border_radius = number_or(ms, "border_radius", 10);

    label->setStyleSheet(QStringLiteral("QLabel { background-color: transparent; padding: %1px; }")
                             .arg(whole_or(ms, "padding", 15)));
    label->setFont(QFont(QStringLiteral("Arial")));

    last_displayed_html.clear();
    update_time();
    update();
}

void ClockWindow::update_time()
{
    try {
        const auto now = std::chrono::system_clock::now();
        const std::chrono::seconds local_offset{QDateTime::currentDateTime().offsetFromUtc()};
        static const QList<CalendarEvent> no_events;
        const EventsByMonitor& events = manager.latest_events();
        const auto it = events.constFind(monitor_idx_str);
        const ClockTextResult text = compose_final_html(screen_settings(), is_hovering, manager.live_settings(), now,
                                                        local_offset, it == events.constEnd() ? no_events : *it);
        if (!text.error.isEmpty()) {
            print_diagnostic(QStringLiteral("Clock update error: ") + text.error);
            return;
        }
        if (text.html == last_displayed_html)
            return;
        label->setText(text.html);
        last_displayed_html = text.html;
        label->adjustSize();
        const QSize hint = label->sizeHint();
        const QSize size(std::max(hint.width(), 160), std::max(hint.height(), 40));
        label->resize(size);
        resize(size);
        move_to_position();
        update();
    } catch (const std::exception& e) {
        print_diagnostic(QStringLiteral("Clock update error: ") + QString::fromUtf8(e.what()));
    }
}

void ClockWindow::move_to_position()
{
    if (!target_screen) {
        print_diagnostic(QStringLiteral("Clock update error: display %1 is no longer connected").arg(monitor_idx_str));
        return;
    }
    const MonitorSettings& ms = screen_settings();
    const long long mx = whole_or(ms, "margin_x", 20);
    const long long my = whole_or(ms, "margin_y", 20);
    const QString position = read_text(ms, "position", QStringLiteral("bottom-right"));
    const QRect area = target_screen->availableGeometry();
    const long long left = area.x() + mx;
    const long long right = static_cast<long long>(area.x()) + area.width() - width() - mx;
    const long long top = area.y() + my;
    const long long bottom = static_cast<long long>(area.y()) + area.height() - height() - my;

    long long x = area.x();
    long long y = area.y();
    if (position == QLatin1String("top-left")) {
        x = left;
        y = top;
    } else if (position == QLatin1String("top-right")) {
        x = right;
        y = top;
    } else if (position == QLatin1String("bottom-left")) {
        x = left;
        y = bottom;
    } else if (position == QLatin1String("bottom-right")) {
        x = right;
        y = bottom;
    }
    // Margins are not clamped to the work area, only to what a window coordinate can hold.
    constexpr long long limit = 1'000'000;
    move(static_cast<int>(std::clamp(x, -limit, limit)), static_cast<int>(std::clamp(y, -limit, limit)));
}

// The pointer is polled only while the hover fade is on: a timer that wakes ten times a second
// to return at once is most of an idle window's cost. Switching the fade off drops the hover
// look in the restyle that follows, instead of at the next poll.
void ClockWindow::sync_hover_poll()
{
    const bool fade = read_flag(manager.live_settings(), "hover_fade", false);
    if (!fade)
        is_hovering = false;
    if (!hover_timer)
        return; // the constructor's first restyle comes before the timer
    if (!fade)
        hover_timer->stop();
    else if (!hover_timer->isActive())
        hover_timer->start();
}

void ClockWindow::check_hover_state()
{
    if (!read_flag(manager.live_settings(), "hover_fade", false)) {
        if (is_hovering) {
            is_hovering = false;
            apply_style();
        }
        return;
    }
    const bool inside = geometry().contains(QCursor::pos());
    if (inside != is_hovering) {
        is_hovering = inside;
        apply_style();
    }
}

void ClockWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The cached picture covers the whole window and is transparent outside the rounded
    // rectangle, so copying it also clears what the previous frame left, corners included.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), background.image(size(), devicePixelRatioF(), bg_color_obj, border_radius));
}

bool ClockWindow::hovering() const
{
    return is_hovering;
}

QColor ClockWindow::background_color() const
{
    return bg_color_obj;
}

qreal ClockWindow::corner_radius() const
{
    return border_radius;
}

QLabel* ClockWindow::text_label() const
{
    return label;
}

QScreen* ClockWindow::display() const
{
    return target_screen;
}
