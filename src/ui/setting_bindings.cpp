/*
 * Keeps a list of bindings, each a key with one function that fills a control and one that reads
 * it. The bind overloads build those functions and connect the control's change signal to
 * notify_edited(). load() and store() then walk the list in bind order, and the `loading` flag
 * keeps the signals a load sets off from reaching the owner. The connections hold `this`, so the
 * object has to stay at the same address for as long as bound controls can send signals.
 */
#include "ui/setting_bindings.h"

#include "ui/color_choice.h"
#include "ui/custom_interval_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <limits>

using nlohmann::ordered_json;

namespace {

int as_int(long long n)
{
    // Clamped before the cast: 3,000,000,000 becomes 2,147,483,647, where a bare cast would give a
    // negative number.
    return static_cast<int>(std::clamp<long long>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// `on_edit` has to hold a function: notify_edited() calls it without checking, and an empty
// std::function throws.
template <typename Record, typename Tag>
SettingBindings<Record, Tag>::SettingBindings(std::function<void()> on_edit)
    : edited(std::move(on_edit))
{
}

template <typename Record, typename Tag>
void SettingBindings<Record, Tag>::add(const SettingKey<Tag>& key,
                                       std::function<void(const Record&)> load,
                                       std::function<ordered_json()> value)
{
    bindings.append(Binding{key, std::move(load), std::move(value)});
}

template <typename Record, typename Tag>
void SettingBindings<Record, Tag>::bind(QCheckBox* check, const FlagKey<Tag>& key)
{
    // The value is wrapped in parentheses because braces can make nlohmann's JSON a one-element
    // array instead of a plain flag.
    add(
        key,
        [check, key](const Record& r) { check->setChecked(read_setting(r, key)); },
        [check] { return ordered_json(check->isChecked()); });
    QObject::connect(check, &QCheckBox::stateChanged, check, [this] { notify_edited(); });
}

template <typename Record, typename Tag>
void SettingBindings<Record, Tag>::bind(QSpinBox* spin, const WholeKey<Tag>& key)
{
    // The range is set before the signal is connected. Narrowing it can move the current value,
    // for example from 0 up to a minimum of 10, and that must not count as an edit.
    spin->setRange(as_int(key.minimum), as_int(key.maximum));
    add(
        key,
        [spin, key](const Record& r) { spin->setValue(as_int(read_setting(r, key))); },
        [spin] { return ordered_json(spin->value()); });
    QObject::connect(spin, &QSpinBox::valueChanged, spin, [this] { notify_edited(); });
}

template <typename Record, typename Tag>
void SettingBindings<Record, Tag>::bind(QSlider* slider, const WholeKey<Tag>& key)
{
    // Set before connecting, as for the spin box, since a new range can move the slider.
    slider->setRange(as_int(key.minimum), as_int(key.maximum));
    add(
        key,
        [slider, key](const Record& r) { slider->setValue(as_int(read_setting(r, key))); },
        [slider] { return ordered_json(slider->value()); });
    QObject::connect(slider, &QSlider::valueChanged, slider, [this] { notify_edited(); });
}

template <typename Record, typename Tag>
void SettingBindings<Record, Tag>::bind(CustomIntervalWidget* stepper, const NumberKey<Tag>& key)
{
    // Unlike the spin box and slider, the stepper is given no range from the key.
    add(
        key,
        [stepper, key](const Record& r) { stepper->set_value(read_setting(r, key)); },
        [stepper] { return number_json(stepper->value()); });
    QObject::connect(stepper, &CustomIntervalWidget::valueChanged, stepper, [this] { notify_edited(); });
}

template <typename Record, typename Tag>
void SettingBindings<Record, Tag>::bind(QLineEdit* edit, const TextKey<Tag>& key, Shown shown, bool trimmed)
{
    // `shown` affects loading only. The value function reads the field itself, so a text supplied
    // by `shown` is what store() writes. Trimming also touches only the stored value: " a " is
    // stored as "a" while the field keeps its blanks.
    add(
        key,
        [edit, key, shown](const Record& r) { edit->setText(shown ? shown(r) : read_setting(r, key)); },
        [edit, trimmed] { return ordered_json((trimmed ? edit->text().trimmed() : edit->text()).toStdString()); });
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { notify_edited(); });
}

template <typename Record, typename Tag>
void SettingBindings<Record, Tag>::bind(QComboBox* combo, const TextKey<Tag>& key, Shown shown)
{
    add(
        key,
        [combo, key, shown](const Record& r) {
            // findData() gives -1 when no entry matches. Passing that on would clear the
            // selection, and store() would then write an empty text. As it is, store() writes the
            // data of the entry that stayed selected.
            const int index = combo->findData(shown ? shown(r) : read_setting(r, key));
            if (index >= 0)
                combo->setCurrentIndex(index);
        },
        [combo] { return ordered_json(combo->currentData().toString().toStdString()); });
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this] { notify_edited(); });
}

template <typename Record, typename Tag>
void SettingBindings<Record, Tag>::bind(ColorChoice* choice, const TextKey<Tag>& key, Record* holder)
{
    add(
        key,
        [choice, key](const Record& r) { choice->set_color(read_setting(r, key)); },
        [choice] { return ordered_json(choice->color().toStdString()); });
    QObject::connect(choice, &ColorChoice::chosen, choice, [this, choice, key, holder] {
        // The holder is updated before the owner is told, so an owner that reads its record inside
        // `edited` already finds the new colour. The pointer is kept, so the record must outlive
        // the connection.
        if (holder)
            set_value(*holder, key, choice->color().toStdString());
        notify_edited();
    });
}

template <typename Record, typename Tag>
void SettingBindings<Record, Tag>::bind(const SettingKey<Tag>& key,
                                        std::function<void(const Record&)> load,
                                        std::function<ordered_json()> value)
{
    // No signal is connected here; the owner has to call notify_edited() when such a value
    // changes.
    add(key, std::move(load), std::move(value));
}

template <typename Record, typename Tag>
void SettingBindings<Record, Tag>::load(const Record& record)
{
    // Must be set before the first control is filled, because setters such as setValue() and
    // setText() emit their change signals at once.
    loading = true;
    for (const Binding& binding : std::as_const(bindings))
        binding.load(record);
    loading = false;
}

template <typename Record, typename Tag>
void SettingBindings<Record, Tag>::store(Record& record) const
{
    // Values come from the controls as they stand now, not from the record last loaded. Keys
    // without a binding are not written.
    for (const Binding& binding : bindings)
        set_value(record, binding.key, binding.value());
}

template <typename Record, typename Tag>
void SettingBindings<Record, Tag>::notify_edited() const
{
    if (!loading)
        edited();
}

// The member templates are defined in this .cpp, so other sources can link only against the
// instantiations named here. A further record type needs its own line, placed after the
// definitions.
template class SettingBindings<AppSettings, record::App>;
template class SettingBindings<MonitorSettings, record::Monitor>;
