/*
 * Shows one clock's settings as a row of editors and reads them back with current(). The zone list
 * is filled from TIMEZONES, with the label as visible text and the zone id as item data; lookups
 * go by the id. The selected zone also decides whether the offset editor is visible. Edits emit
 * changed() and the delete button emits remove_requested(), leaving the removal to the receiver.
 */
#include "ui/clock_row.h"

#include "overlay/zone_table.h"
#include "ui/custom_offset_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

ClockRow::ClockRow(const ClockForm& clock, QWidget* parent)
    : QWidget(parent)
    , label_edit(new QLineEdit(clock.label, this))
    , tz_combo(new QComboBox(this))
    , offset_spin(new CustomOffsetWidget(clock.offset_hours, this))
    , date_check(new QCheckBox(QStringLiteral("日付"), this))
    , del_btn(new QPushButton(QStringLiteral("✕"), this))
{
    label_edit->setPlaceholderText(QStringLiteral("名前"));
    label_edit->setFixedWidth(65);
    for (const ZoneChoice& zone : TIMEZONES) {
        // The lengths are passed along because a string view need not end in a null character.
        tz_combo->addItem(QString::fromUtf8(zone.label.data(), qsizetype(zone.label.size())),
                          QString::fromUtf8(zone.zone_id.data(), qsizetype(zone.zone_id.size())));
    }
    tz_combo->setFixedWidth(160);
    // An unknown id reads as "local", the first item.
    tz_combo->setCurrentIndex(std::max(0, tz_combo->findData(clock.timezone)));
    date_check->setChecked(clock.show_date);
    del_btn->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    del_btn->setFixedWidth(28);
    // Called by hand because the signal is connected only further down, so the first selection
    // does not trigger it.
    show_offset_for_zone();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(4);
    row->addWidget(label_edit);
    row->addWidget(tz_combo);
    row->addWidget(offset_spin);
    row->addWidget(date_check);
    row->addWidget(del_btn);

    // Slots run in the order of connection, so the offset editor is already shown or hidden when
    // listeners receive changed().
    connect(tz_combo, &QComboBox::currentIndexChanged, this, &ClockRow::show_offset_for_zone);
    connect(label_edit, &QLineEdit::textChanged, this, &ClockRow::changed);
    connect(tz_combo, &QComboBox::currentIndexChanged, this, &ClockRow::changed);
    connect(offset_spin, &CustomOffsetWidget::valueChanged, this, &ClockRow::changed);
    connect(date_check, &QCheckBox::stateChanged, this, &ClockRow::changed);
    connect(del_btn, &QPushButton::clicked, this, &ClockRow::remove_requested);
}

// The offset is returned even while its editor is hidden, so the hours survive a switch to another
// zone and back.
ClockForm ClockRow::current() const
{
    return ClockForm{
        label_edit->text(), tz_combo->currentData().toString(), offset_spin->value(), date_check->isChecked()};
}

void ClockRow::show_offset_for_zone()
{
    offset_spin->setVisible(tz_combo->currentData().toString() == QLatin1String("custom"));
}
