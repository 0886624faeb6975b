/*
 * Builds the general page and moves its values between the controls and the application settings.
 * Five controls go through `bindings`; the display list is loaded and stored by hand, since its
 * selected entry need not equal the stored value. `load` remembers both the raw value and the
 * entry it chose, and `store` compares against them. Edits end in notify_changed, which stays
 * silent while `loading` is set.
 */
#include "ui/general_tab.h"

#include "settings/setting_keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

QString percent_text(int value)
{
    return QStringLiteral("%1%").arg(value);
}

} // namespace

// Members are initialised in the header's order, not this list's: each slider must stay declared
// before the label that reads its value, and the container before its layout.
GeneralTab::GeneralTab(const QList<ChoiceEntry>& choices, QWidget* parent)
    : QWidget(parent)
    , monitor_combo(new QComboBox())
    , autostart_check(new QCheckBox(QStringLiteral("PC起動時に自動で起動する")))
    , stay_on_top_check(new QCheckBox(QStringLiteral("常に最前面に配置する")))
    , hover_check(new QCheckBox(QStringLiteral("マウスを乗せたら透明にする")))
    , h_bg_opacity_slider(new QSlider(Qt::Horizontal))
    , h_bg_opacity_lbl(new QLabel(percent_text(h_bg_opacity_slider->value())))
    , h_text_opacity_slider(new QSlider(Qt::Horizontal))
    , h_text_opacity_lbl(new QLabel(percent_text(h_text_opacity_slider->value())))
    , announcement_container(new QWidget())
    , announcement_layout(new QVBoxLayout(announcement_container))
    , bindings([this] { notify_changed(); })
    , display_choices(choices)
{
    // Filled before the signal is connected, because the first item added moves the current index
    // from -1 to 0.
    for (const ChoiceEntry& entry : display_choices)
        monitor_combo->addItem(entry.text, entry.data);

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("表示する画面:"), monitor_combo);
    form->addRow(QStringLiteral("一般:"), autostart_check);
    form->addRow(QString(), stay_on_top_check);
    form->addRow(QString(), hover_check);
    const auto slider_row = [form](const QString& label, QSlider* slider, QLabel* percent) {
        auto* row = new QHBoxLayout();
        row->addWidget(slider);
        row->addWidget(percent);
        form->addRow(label, row);
    };
    slider_row(QStringLiteral("  ┣ 背景の不透明度:"), h_bg_opacity_slider, h_bg_opacity_lbl);
    slider_row(QStringLiteral("  ┗ 文字の不透明度:"), h_text_opacity_slider, h_text_opacity_lbl);

    announcement_layout->setContentsMargins(0, 5, 0, 0);

    auto* page = new QVBoxLayout(this);
    page->addLayout(form);
    page->addWidget(announcement_container);
    page->addStretch();

    // The display choice has its own load and store: an entry stands for a display key.
    connect(monitor_combo, &QComboBox::currentIndexChanged, this, &GeneralTab::notify_changed);
    bindings.bind(autostart_check, keys::AUTOSTART);
    bindings.bind(stay_on_top_check, keys::STAY_ON_TOP);
    bindings.bind(hover_check, keys::HOVER_FADE);
    bindings.bind(h_bg_opacity_slider, keys::HOVER_BG_OPACITY);
    bindings.bind(h_text_opacity_slider, keys::HOVER_TEXT_OPACITY);
    for (auto [slider, percent] :
         {std::pair{h_bg_opacity_slider, h_bg_opacity_lbl}, std::pair{h_text_opacity_slider, h_text_opacity_lbl}}) {
        connect(slider, &QSlider::valueChanged, percent, [label = percent](int value) {
            label->setText(percent_text(value));
        });
    }
}

void GeneralTab::load(const AppSettings& settings, const QString& primary_key)
{
    // setCurrentIndex emits its signal for changes made by code as well, so the flag must be up
    // first.
    loading = true;
    const nlohmann::ordered_json* monitor = stored_value(settings, keys::MONITOR);
    // Absence is remembered as well, so that `store` can leave the key out again.
    loaded_monitor = monitor ? std::optional(*monitor) : std::nullopt;
    // An index of -1 would clear the selection; the first entry is taken instead.
    monitor_combo->setCurrentIndex(std::max(monitor_choice_index(settings, display_choices, primary_key), 0));
    loaded_choice = monitor_combo->currentIndex();
    bindings.load(settings);
    loading = false;
}

void GeneralTab::store(AppSettings& settings) const
{
    // A stored "primary" with key "0" selects index 1. Left there, it is written back as
    // "primary"; picking ディスプレイ 2 writes the text "1". Going back to the loaded entry before
    // storing counts as no change.
    if (monitor_combo->currentIndex() != loaded_choice)
        set_value(settings, keys::MONITOR, monitor_combo->currentData().toString().toStdString());
    else if (loaded_monitor)
        set_value(settings, keys::MONITOR, *loaded_monitor);
    else
        settings.erase(keys::MONITOR.name);
    bindings.store(settings);
}

void GeneralTab::notify_changed()
{
    if (!loading)
        emit changed();
}
