#include "overlay/clock_window.h"

#include "overlay/clock_host.h"
#include "overlay/clock_label.h"
#include "overlay/clock_text.h"
#include "overlay/local_offset.h"
#include "overlay/panel_fit.h"
#include "overlay/region_copy.h"
#include "overlay/x11_input_shape.h"
#include "overlay/x11_window_hints.h"
#include "settings/diagnostics.h"
#include "settings/setting_keys.h"
#include "settings/value_readers.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

Qt::Alignment alignment_for(const MonitorSettings& record)
{
    const QString text = read_text(value_or_default(record, keys::TEXT_ALIGNMENT));
    if (text == QLatin1String("left"))
        return Qt::AlignLeft | Qt::AlignVCenter;
    if (text == QLatin1String("right"))
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignCenter;
}

} // namespace

ClockWindow::ClockWindow(const QString& display_key, QScreen* screen, ClockHost& host)
    : QWidget(nullptr)
    , monitor_idx_str(display_key)
    , monitor_key(display_key.toStdString())
    , target_screen(screen)
    , manager(host)
{
    init_ui();
    hover_timer = new QTimer(this);
    hover_timer->setInterval(100);
    connect(hover_timer, &QTimer::timeout, this, &ClockWindow::check_hover_state);
    sync_hover_poll();
}

const MonitorSettings& ClockWindow::screen_settings() const
{
    const auto* record = find_value(value_or_default(manager.live_settings(), keys::MONITORS), monitor_key);
    return record ? *record : DEFAULT_MONITOR_SETTINGS;
}

void ClockWindow::init_ui()
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing the overlay must never take the keyboard from the window the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label = new ClockLabel(this);
    label->setTextFormat(Qt::RichText);
    // Its style sheet's background is transparent: there is nothing to draw under the text but
    // the window's own background, and asking the style sheet's style for it every tick costs
    // about as much as drawing a digit.
    label->setAttribute(Qt::WA_NoSystemBackground);
    layout->addWidget(label);
    apply_style();
}

void ClockWindow::apply_window_flags(Qt::WindowFlags flags)
{
    if (windowFlags() == flags)
        return;
    setWindowFlags(flags);
    show();
    if (QWindow* native = windowHandle()) {
        // The xcb backend replaces the native window inside show() when the stays-on-top hint
        // changed, after the show event asked for the states; the new window must ask too.
        set_desktop_wide_hints(native);
    }
}

void ClockWindow::apply_style()
{
    sync_hover_poll();
    const AppSettings& app = manager.live_settings();
    Qt::WindowFlags flags
        = Qt::FramelessWindowHint | Qt::Tool | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
    if (read_flag(value_or_default(app, keys::STAY_ON_TOP)))
        flags |= Qt::WindowStaysOnTopHint;
    apply_window_flags(flags);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);

    const MonitorSettings& ms = screen_settings();
    label->setAlignment(alignment_for(ms));

    double opacity = read_or_default(read_number, ms, keys::BG_OPACITY);
    if (is_hovering)
        opacity = std::min(read_or_default(read_number, app, keys::HOVER_BG_OPACITY), opacity);
    const int alpha = std::clamp(alpha_from_percent(opacity), 0, 255);
    const Rgb rgb = read_or_default(read_hex_rgb, ms, keys::BG_COLOR);
    bg_color_obj = QColor(rgb.red, rgb.green, rgb.blue, alpha);
    border_radius = read_or_default(read_number, ms, keys::BORDER_RADIUS);

    label->setStyleSheet(QStringLiteral("QLabel { background-color: transparent; padding: %1px; }")
                             .arg(read_or_default(read_whole_number, ms, keys::PADDING)));
    label->setFont(QFont(QStringLiteral("Arial")));

    last_displayed_html.clear();
    update_time();
    update();
}

void ClockWindow::update_time()
{
    try {
        const auto now = std::chrono::system_clock::now();
        const std::chrono::seconds local_offset = local_utc_offset(std::chrono::floor<std::chrono::seconds>(now));
        static const QList<CalendarEvent> no_events;
        const EventsByMonitor& events = manager.latest_events();
        const auto it = events.constFind(monitor_idx_str);
        const ClockTextResult text = compose_final_html(screen_settings(),
                                                        is_hovering,
                                                        manager.live_settings(),
                                                        now,
                                                        local_offset,
                                                        zone_rules,
                                                        it == events.constEnd() ? no_events : *it);
        if (!text.error.isEmpty()) {
            report_error(QStringLiteral("Clock update error: ") + text.error);
            place_keeping_text();
            return;
        }
        const QSize limit = size_limit();
        if (text.html == last_displayed_html && limit == fitted_to)
            return;
        // The label asks to repaint what changed; a new size repaints the whole window.
        label->show_text(text.html);
        last_displayed_html = text.html;
        fitted_to = limit;
        // Sized once, straight to its final size: a detour through a smaller hint would resize
        // the label twice a tick, and each resize repaints it whole.
        QSize hint = label->sizeHint();
        if (limit.isValid() && (hint.width() > limit.width() || hint.height() > limit.height()))
            hint = show_fitted(text.html, hint, limit);
        QSize size(std::max(hint.width(), 160), std::max(hint.height(), 40));
        if (limit.isValid())
            size = size.boundedTo(limit);
        const bool resized = size != this->size() || size != label->size();
        label->resize(size);
        resize(size);
        if (move_to_position())
            reported_errors.clear();
        if (resized)
            update();
    } catch (const std::exception& e) {
        report_error(QStringLiteral("Clock update error: ") + QString::fromUtf8(e.what()));
    }
}

QSize ClockWindow::size_limit() const
{
    if (!target_screen)
        return {};
    const MonitorSettings& ms = screen_settings();
    const long long mx = std::max(0LL, read_or_default(read_whole_number, ms, keys::MARGIN_X));
    const long long my = std::max(0LL, read_or_default(read_whole_number, ms, keys::MARGIN_Y));
    const QRect area = manager.work_area(*target_screen);
    const long long width = area.width() - 2 * mx;
    const long long height = area.height() - 2 * my;
    // Margins that leave no room at all leave the panel its own size; there is nothing to fit.
    if (width <= 0 || height <= 0)
        return {};
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

QSize ClockWindow::show_fitted(const QString& html, QSize hint, QSize limit)
{
    // What the label adds around its text (the padding) stays; the text gets the rest.
    const QSizeF natural = rich_text_size(html, label->font());
    const QSize room = limit - (hint - QSize(qCeil(natural.width()), qCeil(natural.height())));
    QStringList titles;
    const auto it = manager.latest_events().constFind(monitor_idx_str);
    if (it != manager.latest_events().constEnd()) {
        for (const CalendarEvent& event : *it)
            titles.append(event.title);
    }
    const bool countdown_on_top
        = read_text(value_or_default(screen_settings(), keys::COUNTDOWN_POSITION)) == QLatin1String("top");
    label->show_text(fit_rich_text(html, label->font(), room, titles, countdown_on_top));
    return label->sizeHint();
}

void ClockWindow::follow_work_area()
{
    update_time();
    move_to_position();
}

void ClockWindow::place_keeping_text()
{
    // Without a text of its own the panel would sit where the platform put it, mid-screen; its
    // corner does not depend on the text.
    const QSize size = this->size().expandedTo(QSize(160, 40));
    if (size != this->size()) {
        label->resize(size);
        resize(size);
    }
    move_to_position();
}

void ClockWindow::report_error(const QString& line)
{
    // An error that lasts would otherwise print its line on every tick.
    if (reported_errors.contains(line))
        return;
    reported_errors.insert(line);
    print_diagnostic(line);
}

bool ClockWindow::move_to_position()
{
    if (!target_screen) {
        report_error(QStringLiteral("Clock update error: display %1 is no longer connected").arg(monitor_idx_str));
        return false;
    }
    const MonitorSettings& ms = screen_settings();
    const long long mx = read_or_default(read_whole_number, ms, keys::MARGIN_X);
    const long long my = read_or_default(read_whole_number, ms, keys::MARGIN_Y);
    const QString position = read_text(value_or_default(ms, keys::POSITION));
    const QRect area = manager.work_area(*target_screen);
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
    return true;
}

// The pointer is polled only while the hover fade is on: a timer that wakes ten times a second
// to return at once is most of an idle window's cost. Switching the fade off drops the hover
// look in the restyle that follows, instead of at the next poll.
void ClockWindow::sync_hover_poll()
{
    const bool fade = read_flag(value_or_default(manager.live_settings(), keys::HOVER_FADE));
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
    if (!read_flag(value_or_default(manager.live_settings(), keys::HOVER_FADE))) {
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

bool ClockWindow::event(QEvent* event)
{
    // Sent before the native window is mapped, at the first show and again after every flag
    // change (which hides the window). Window managers drop these states from a withdrawn
    // window, so each map asks anew.
    if (event->type() == QEvent::Show && windowHandle()) {
        set_desktop_wide_hints(windowHandle());
        // Qt sets the empty input shape before the window manager frames the window, and not at
        // all on a native window it re-creates after a flag change; from here each map sets it.
        keep_frame_click_through(windowHandle());
    }
    return QWidget::event(event);
}

void ClockWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The cached picture covers the whole window and is transparent outside the rounded
    // rectangle, so copying it also clears what the previous frame left, corners included.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    draw_image_in(painter, background.image(size(), devicePixelRatioF(), bg_color_obj, border_radius), event->region());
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
