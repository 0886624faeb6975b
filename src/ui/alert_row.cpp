/*
 * Builds the editors of one alert from its stored form and reads them back. The constructor splits
 * the threshold into number and unit, and current() multiplies them again; the colour is kept in a
 * field, since its button shows it only through a style sheet. Edits emit changed(), and the
 * delete button only asks for removal, passing the row itself.
 */
#include "ui/alert_row.h"

#include "ui/alert_threshold.h"
#include "ui/color_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

// Keep the order of ThresholdUnit: the constructor uses the enum value as the list index, and
// current() turns the index back into a unit through this table.
constexpr ThresholdUnit UNITS[] = {ThresholdUnit::seconds, ThresholdUnit::minutes, ThresholdUnit::hours};

} // namespace

AlertRow::AlertRow(const AlertForm& alert, QWidget* parent)
    : QWidget(parent)
    , val(new QSpinBox(this))
    , unit(new QComboBox(this))
    , color_btn(new QPushButton(QStringLiteral("色"), this))
    , bold(new QCheckBox(QStringLiteral("太字"), this))
    , del_btn(new QPushButton(QStringLiteral("✕"), this))
    , color(alert.color)
{
    const SplitThreshold split = split_threshold(alert.threshold_sec);
    val->setRange(1, 9999);
    // Clamped as long long before the cast, so a huge stored threshold cannot wrap into a wrong
    // int.
    val->setValue(static_cast<int>(std::clamp<long long>(split.number, 1, 9999)));
    for (const ThresholdUnit u : UNITS)
        unit->addItem(unit_label(u));
    unit->setCurrentIndex(static_cast<int>(split.unit));
    color_btn->setStyleSheet(swatch_face_style(color));
    bold->setChecked(alert.bold);
    del_btn->setFixedWidth(30);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(val);
    row->addWidget(unit);
    row->addWidget(color_btn);
    row->addWidget(bold);
    row->addWidget(del_btn);

    // Connected after the fields are filled, so building a row does not emit changed().
    connect(val, &QSpinBox::valueChanged, this, &AlertRow::changed);
    connect(unit, &QComboBox::currentIndexChanged, this, &AlertRow::changed);
    connect(bold, &QCheckBox::stateChanged, this, &AlertRow::changed);
    connect(color_btn, &QPushButton::clicked, this, &AlertRow::choose_color);
    connect(del_btn, &QPushButton::clicked, this, [this] { emit remove_requested(this); });
}

AlertForm AlertRow::current() const
{
    // An index of -1, which means no selection, reads as seconds.
    const ThresholdUnit u = UNITS[std::clamp(unit->currentIndex(), 0, 2)];
    return AlertForm{val->value() * unit_seconds(u), color, bold->isChecked()};
}

void AlertRow::choose_color()
{
    // The leading :: is needed because the member function of the same name hides the free one.
    const std::optional<QString> chosen = ::choose_color(QColor(Qt::white), nullptr);
    if (!chosen)
        return;
    color = *chosen;
    color_btn->setStyleSheet(swatch_face_style(color));
    emit changed();
}
