#include "ui/general_tab.h"

#include "settings/setting_keys.h"
#include "settings/value_readers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QSlider* percent_slider()
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    return slider;
}

QString percent_text(int value)
{
    return QStringLiteral("%1%").arg(value);
}

bool flag_of(const AppSettings& settings, AppKey key)
{
    return read_flag(value_or_default(settings, key));
}

int percent_of(const AppSettings& settings, AppKey key)
{
    return static_cast<int>(std::clamp(read_or_default(read_whole_number, settings, key), 0LL, 100LL));
}

} // namespace

GeneralTab::GeneralTab(const QList<ChoiceEntry>& choices, QWidget* parent)
    : QWidget(parent)
    , monitor_combo(new QComboBox())
    , autostart_check(new QCheckBox(QStringLiteral("PC起動時に自動で起動する")))
    , stay_on_top_check(new QCheckBox(QStringLiteral("常に最前面に配置する")))
    , hover_check(new QCheckBox(QStringLiteral("マウスを乗せたら透明にする")))
    , h_bg_opacity_slider(percent_slider())
    , h_bg_opacity_lbl(new QLabel(percent_text(h_bg_opacity_slider->value())))
    , h_text_opacity_slider(percent_slider())
    , h_text_opacity_lbl(new QLabel(percent_text(h_text_opacity_slider->value())))
    , announcement_container(new QWidget())
    , announcement_layout(new QVBoxLayout(announcement_container))
    , display_choices(choices)
{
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

    connect(monitor_combo, &QComboBox::currentIndexChanged, this, &GeneralTab::notify_changed);
    for (QCheckBox* check : {autostart_check, stay_on_top_check, hover_check})
        connect(check, &QCheckBox::stateChanged, this, &GeneralTab::notify_changed);
    for (auto [slider, percent] :
         {std::pair{h_bg_opacity_slider, h_bg_opacity_lbl}, std::pair{h_text_opacity_slider, h_text_opacity_lbl}}) {
        connect(slider, &QSlider::valueChanged, this, [this, label = percent](int value) {
            label->setText(percent_text(value));
            notify_changed();
        });
    }
}

void GeneralTab::load(const AppSettings& settings, const QString& primary_key)
{
    loading = true;
    const nlohmann::ordered_json* monitor = stored_value(settings, keys::MONITOR);
    loaded_monitor = monitor ? std::optional(*monitor) : std::nullopt;
    monitor_combo->setCurrentIndex(std::max(monitor_choice_index(settings, display_choices, primary_key), 0));
    loaded_choice = monitor_combo->currentIndex();
    autostart_check->setChecked(flag_of(settings, keys::AUTOSTART));
    stay_on_top_check->setChecked(flag_of(settings, keys::STAY_ON_TOP));
    hover_check->setChecked(flag_of(settings, keys::HOVER_FADE));
    h_bg_opacity_slider->setValue(percent_of(settings, keys::HOVER_BG_OPACITY));
    h_text_opacity_slider->setValue(percent_of(settings, keys::HOVER_TEXT_OPACITY));
    loading = false;
}

void GeneralTab::store(AppSettings& settings) const
{
    if (monitor_combo->currentIndex() != loaded_choice)
        set_value(settings, keys::MONITOR, monitor_combo->currentData().toString().toStdString());
    else if (loaded_monitor)
        set_value(settings, keys::MONITOR, *loaded_monitor);
    else
        settings.erase(keys::MONITOR.name);
    set_value(settings, keys::AUTOSTART, autostart_check->isChecked());
    set_value(settings, keys::STAY_ON_TOP, stay_on_top_check->isChecked());
    set_value(settings, keys::HOVER_FADE, hover_check->isChecked());
    set_value(settings, keys::HOVER_BG_OPACITY, h_bg_opacity_slider->value());
    set_value(settings, keys::HOVER_TEXT_OPACITY, h_text_opacity_slider->value());
}

void GeneralTab::notify_changed()
{
    if (!loading)
        emit changed();
}
