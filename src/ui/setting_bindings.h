#pragma once

#include "settings/setting_keys.h"

#include <QList>

#include <functional>

class ColorChoice;
class CustomIntervalWidget;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QSpinBox;

// The dialog's controls, each bound to its key in one line: load() fills every bound control
// from a record, silently; store() writes every bound key back, in the order of the bind calls;
// and an edit of any of them calls `edited`, unless a load is running. A value without a
// single control (a list of rows) binds with a load and a value function of its own.
//
//     bindings.bind(font_size_spin, keys::FONT_SIZE);
template <typename Record, typename Tag>
class SettingBindings
{
public:
    // What a text control shows when it is not the stored text as read_text reads it.
    using Shown = QString (*)(const Record&);

    explicit SettingBindings(std::function<void()> edited);

    void bind(QCheckBox* check, const FlagKey<Tag>& key);
    // The control takes the key's range; a stored value outside it shows as the nearest end.
    void bind(QSpinBox* spin, const WholeKey<Tag>& key);
    void bind(QSlider* slider, const WholeKey<Tag>& key);
    void bind(CustomIntervalWidget* stepper, const NumberKey<Tag>& key);
    // `trimmed`: blanks around the text are not stored.
    void bind(QLineEdit* edit, const TextKey<Tag>& key, Shown shown = nullptr, bool trimmed = false);
    // The entry whose data is the text; a text that no entry carries leaves the selection.
    void bind(QComboBox* combo, const TextKey<Tag>& key, Shown shown = nullptr);
    // A chosen colour is also written into `holder`, a record the owner keeps, when given.
    void bind(ColorChoice* choice, const TextKey<Tag>& key, Record* holder = nullptr);
    void bind(const SettingKey<Tag>& key,
              std::function<void(const Record&)> load,
              std::function<nlohmann::ordered_json()> value);

    void load(const Record& record);
    void store(Record& record) const;

    // Calls `edited` unless a load is running: for the controls the owner connects itself.
    void notify_edited() const;

private:
    struct Binding
    {
        SettingKey<Tag> key;
        std::function<void(const Record&)> load;
        std::function<nlohmann::ordered_json()> value;
    };
    void add(const SettingKey<Tag>& key,
             std::function<void(const Record&)> load,
             std::function<nlohmann::ordered_json()> value);

    std::function<void()> edited;
    QList<Binding> bindings;
    bool loading = false;
};

using AppBindings = SettingBindings<AppSettings, record::App>;
using MonitorBindings = SettingBindings<MonitorSettings, record::Monitor>;
