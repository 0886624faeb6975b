#pragma once

#include "settings/records.h"
#include "ui/monitor_form.h"
#include "ui/setting_bindings.h"

#include <QList>
#include <QWidget>

class AlertRow;
class ClockRow;
class ColorChoice;
class CustomIntervalWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

// The appearance and countdown settings of one display. Emits `changed` after every edit;
// the owner then reads the whole record back with get_current_settings(). The panel never
// writes the owner's settings. Each control is bound to its key in the constructor's
// bind_controls(); the clock and alert rows keep their own code.
class MonitorConfigWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MonitorConfigWidget)

public:
    explicit MonitorConfigWidget(const MonitorSettings& settings, QWidget* parent = nullptr);

    // A new, complete record: the 32 keys of the panel in order, nothing else.
    MonitorSettings get_current_settings() const;

    // Takes its own copy of `record` (with a clock supplied when it has none) and reloads
    // every control from it, silently: the dialog's reset.
    void load_record(const MonitorSettings& record);
    // Loads every control from `settings`; emits nothing.
    void update_ui_from_settings();

    void add_clock_item();
    void remove_clock_item(qsizetype index);
    void add_alert_row(long long threshold_sec, const QString& color, bool bold);
    void remove_alert_row(AlertRow* row);

    // The panel's own copy of its record: the clock rows are built from its list, and it holds
    // the chosen colours.
    MonitorSettings settings;

    // The controls, for tests and screenshots to drive.
    QList<ClockRow*> clock_widgets;
    QList<AlertRow*> alert_widgets;
    QVBoxLayout* clock_layout = nullptr;
    QPushButton* add_clock_btn = nullptr;
    QCheckBox* enable_cd_check = nullptr;
    QLineEdit* url_edit = nullptr;
    CustomIntervalWidget* interval_widget = nullptr;
    QComboBox* cd_pos_combo = nullptr;
    QLineEdit* cd_fmt_edit = nullptr;
    ColorChoice* cd_color_btn = nullptr;
    QLineEdit* ip_fmt_edit = nullptr;
    ColorChoice* ip_color_btn = nullptr;
    QPushButton* add_alert_btn = nullptr;
    QLineEdit* sep_edit = nullptr;
    QComboBox* date_fmt = nullptr;
    QComboBox* day_fmt = nullptr;
    QComboBox* pos_combo = nullptr;
    QSpinBox* margin_x = nullptr;
    QSpinBox* font_size_spin = nullptr;
    QCheckBox* font_bold_check = nullptr;
    ColorChoice* text_color_btn = nullptr;
    ColorChoice* bg_color_btn = nullptr;
    QSlider* opacity_slider = nullptr;
    QLabel* opacity_lbl = nullptr;

signals:
    void changed();

private:
    void build_clock_group(QVBoxLayout* panel);
    void build_countdown_group(QVBoxLayout* panel);
    void build_format_section(QVBoxLayout* panel);
    void build_position_section(QVBoxLayout* panel);
    void build_design_section(QVBoxLayout* panel);
    // In the order of the record the panel reads back.
    void bind_controls();
    void rebuild_clock_items_ui();
    QList<ClockForm> current_clocks() const;
    void load_alert_rows(const MonitorSettings& record);
    // Emits `changed` unless a load is running.
    void notify_changed();

    MonitorBindings bindings;

    QVBoxLayout* alert_vbox = nullptr;
    QCheckBox* cd_bold_check = nullptr;
    QCheckBox* ip_bold_check = nullptr;
    QSpinBox* cd_max_spin = nullptr;
    QSpinBox* cd_font_spin = nullptr;
    QCheckBox* sec_check = nullptr;
    QCheckBox* h24_check = nullptr;
    QCheckBox* break_check = nullptr;
    QCheckBox* swap_check = nullptr;
    QSpinBox* margin_y = nullptr;
    QComboBox* align_combo = nullptr;
    QSpinBox* padding_spin = nullptr;
    QSpinBox* radius_spin = nullptr;
};
