#pragma once

#include "overlay/background_cache.h"
#include "overlay/zone_table.h"
#include "settings/records.h"

#include <QColor>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <string>

class ClockHost;
class ClockLabel;
class QLabel;
class QScreen;
class QTimer;
class QVBoxLayout;

// The frameless, click-through panel that shows one display's clocks in a corner of its work
// area. It owns no settings: every style, render and placement reads the host's live ones.
class ClockWindow final : public QWidget
{
    Q_OBJECT

public:
    ClockWindow(const QString& display_key, QScreen* screen, ClockHost& host);

    // This display's record in the live settings, or the per-display defaults.
    const MonitorSettings& screen_settings() const;

    void apply_style();
    void update_time();
    bool move_to_position(); // false when the window has no display to be placed on
    // Fits and places the panel anew after its screen's work area changed.
    void follow_work_area();
    void check_hover_state();

    const QString monitor_idx_str;

    // Read by tests and by the manager; changed only by the window itself.
    bool hovering() const;
    QColor background_color() const;
    qreal corner_radius() const;
    QLabel* text_label() const;
    QScreen* display() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void init_ui();
    void apply_window_flags(Qt::WindowFlags flags);
    void place_keeping_text();
    // The largest the panel may be: its screen's work area less the margins on every side;
    // invalid when there is no screen, or the margins leave no room.
    QSize size_limit() const;
    // Shows the text fitted into `limit`, elided and cut as needed; returns the label's new hint.
    QSize show_fitted(const QString& html, QSize hint, QSize limit);
    void report_error(const QString& line);
    void sync_hover_poll();

    const std::string monitor_key; // monitor_idx_str as the settings map spells it
    QPointer<QScreen> target_screen; // cleared by Qt when the display goes away
    ClockHost& manager;
    const TableZoneRules zone_rules; // kept per window, not read on every tick
    bool is_hovering = false;
    QColor bg_color_obj{0, 0, 0, 128};
    qreal border_radius = 10;
    QString last_displayed_html;
    QSize fitted_to; // the size limit `last_displayed_html` was fitted into
    QSet<QString> reported_errors; // printed since the last good update, each once
    QVBoxLayout* layout = nullptr;
    ClockLabel* label = nullptr;
    QTimer* hover_timer = nullptr;
    BackgroundCache background;
};
