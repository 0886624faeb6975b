#pragma once

#include "settings/records.h"
#include "ui/display_list.h"
#include "ui/setting_bindings.h"

#include <QList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QVBoxLayout;

// The dialog's general tab: display choice, autostart, stay-on-top, hover fade with its two
// opacities, and the place the announcement box goes. Emits `changed` on every edit.
class GeneralTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralTab)

public:
    explicit GeneralTab(const QList<ChoiceEntry>& choices, QWidget* parent = nullptr);

    // Sets every control from `settings`, silently. A display choice that no entry carries
    // selects the primary display's entry, where the overlay then is.
    void load(const AppSettings& settings, const QString& primary_key);
    // Writes the six general keys into `settings`. The display choice is the selected entry's
    // data only once the user has picked an entry other than the one `load` found for it, else
    // the value `load` read: an entry stands for a display key, and writing it unasked would turn
    // "primary" into the key of today's primary display, or an unplugged display's key into "all".
    void store(AppSettings& settings) const;

    QComboBox* monitor_combo = nullptr;
    QCheckBox* autostart_check = nullptr;
    QCheckBox* stay_on_top_check = nullptr;
    QCheckBox* hover_check = nullptr;
    QSlider* h_bg_opacity_slider = nullptr;
    QLabel* h_bg_opacity_lbl = nullptr;
    QSlider* h_text_opacity_slider = nullptr;
    QLabel* h_text_opacity_lbl = nullptr;
    // Filled by the announcements; margins 0, 5, 0, 0.
    QWidget* announcement_container = nullptr;
    QVBoxLayout* announcement_layout = nullptr;

signals:
    void changed();

private:
    void notify_changed();

    AppBindings bindings;
    const QList<ChoiceEntry> display_choices;
    bool loading = false;
    std::optional<nlohmann::ordered_json> loaded_monitor; // the display choice as `load` read it
    int loaded_choice = -1; // the entry `load` selected for it
};
