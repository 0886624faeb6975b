/*
 * Builds the panel that edits one monitor record and converts between the record and its controls.
 * The constructor creates the controls section by section, binds them to their keys and loads the
 * record last. Single controls are loaded and stored by `bindings`, while clocks and alerts are
 * lists of row widgets with functions of their own. `settings` holds the record last loaded,
 * updated by chosen colours and by adding or removing a clock; other edits live in the controls
 * until get_current_settings collects them.
 */
#include "ui/monitor_config_widget.h"

#include "calendar/feed_address.h"
#include "ui/alert_row.h"
#include "ui/clock_row.h"
#include "ui/collapsible_box.h"
#include "ui/color_button.h"
#include "ui/color_choice.h"
#include "ui/custom_interval_widget.h"
#include "ui/monitor_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Limits adding: add_clock_item refuses at this count and the add button is hidden.
constexpr qsizetype MAX_CLOCKS = 5;

// Entries that stand for their own text.
QComboBox* text_combo(const QStringList& items)
{
    auto* combo = new QComboBox();
    for (const QString& item : items)
        combo->addItem(item, item);
    return combo;
}

// Follows the slider, while a load runs too.
QLabel* percent_label(QSlider* slider)
{
    // The first text is set here because valueChanged is emitted only on a change: a slider at 0
    // that loads 0 would leave the label empty.
    auto* label = new QLabel(QStringLiteral("%1%").arg(slider->value()));
    QObject::connect(slider, &QSlider::valueChanged, label, [label](int value) {
        label->setText(QStringLiteral("%1%").arg(value));
    });
    return label;
}

} // namespace

MonitorConfigWidget::MonitorConfigWidget(const MonitorSettings& record, QWidget* parent)
    : QWidget(parent)
    , settings(panel_record(record))
    , bindings([this] { emit changed(); })
{
    auto* panel = new QVBoxLayout(this);
    panel->setAlignment(Qt::AlignTop);
    build_clock_group(panel);
    build_countdown_group(panel);
    build_format_section(panel);
    build_position_section(panel);
    build_design_section(panel);
    panel->addStretch();
    // Needs the finished sections, since the bindings take the control pointers that the build
    // functions assign.
    bind_controls();
    connect(add_clock_btn, &QPushButton::clicked, this, &MonitorConfigWidget::add_clock_item);
    // The new row needs no notice here: add_alert_row gives it itself.
    connect(add_alert_btn, &QPushButton::clicked, this, [this] {
        add_alert_row(NEW_ALERT.threshold_sec, NEW_ALERT.color, NEW_ALERT.bold);
    });
    // Comes after binding, as a load reaches the controls only through their bindings. The lists
    // get their first rows here too.
    update_ui_from_settings();
}

void MonitorConfigWidget::build_clock_group(QVBoxLayout* panel)
{
    auto* group = new QGroupBox(QStringLiteral("🌐 表示する時計（最大5つまで追加可能）"));
    // Measured with Qt 6.4 and the colour emoji font: the title's width is measured short by
    // about the emoji's width, and the title lost its last character. The frame keeps its look.
    group->setStyleSheet(QStringLiteral("QGroupBox::title { padding-right: 8px; }"));
    // Holds the clock rows and, below them, the add button. rebuild_clock_items_ui finds the place
    // for a row by the button's position, so the button must stay in this layout.
    clock_layout = new QVBoxLayout(group);
    clock_layout->setAlignment(Qt::AlignTop);
    add_clock_btn = new QPushButton(QStringLiteral("➕ 時計を追加する"));
    add_clock_btn->setStyleSheet(
        QStringLiteral("background-color: #10b981; color: white; font-weight: bold; padding: 6px;"));
    clock_layout->addWidget(add_clock_btn);
    panel->addWidget(group);
}

void MonitorConfigWidget::build_countdown_group(QVBoxLayout* panel)
{
    auto* group = new QGroupBox(QStringLiteral("📅 次の予定カウントダウン (iCal連携)"));
    group->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid #f59e0b; border-radius: 6px; margin-top: 10px; padding-top: 15px; }"
        "QGroupBox::title { subcontrol-origin: padding; subcontrol-position: top left; left: 10px; top: -8px;"
        " color: #d97706; font-weight: bold; }"));
    auto* box = new QVBoxLayout(group);
    enable_cd_check = new QCheckBox(QStringLiteral("カレンダーのカウントダウンを表示する"));
    box->addWidget(enable_cd_check);

    auto* acc_url = new CollapsibleBox(QStringLiteral("① カレンダーURL設定 (iCal)"));
    url_edit = new QLineEdit();
    url_edit->setPlaceholderText(QStringLiteral("iCal形式のURLを入力してください (.ics)"));
    acc_url->main_layout->addWidget(url_edit);
    auto* interval_row = new QHBoxLayout();
    interval_row->addWidget(new QLabel(QStringLiteral("更新間隔:")));
    interval_widget = new CustomIntervalWidget();
    interval_row->addWidget(interval_widget);
    interval_row->addStretch();
    acc_url->main_layout->addLayout(interval_row);
    auto* note = new QLabel(QStringList{
        QStringLiteral("※Google、Apple、Outlookなど iCal形式(.ics) であれば全て利用可能です。"),
        QStringLiteral("※終日の予定は表示されません。"),
        QStringLiteral("※開始時間が被っている予定は同じ「1枠」としてカウントしてまとめて表示されます。"),
        QStringLiteral("※Googleカレンダーで予定名が「Busy」になる場合は、Googleカレンダーの設定で「アクセス権限」を「す"
                       "べての予定の"
                       "詳細」に変更するか、「非公開アドレス(iCal形式)」のURLを使用してください。"),
    }
                                .join(QLatin1Char('\n')));
    note->setStyleSheet(QStringLiteral("color: gray; font-size: 11px;"));
    note->setWordWrap(true);
    acc_url->main_layout->addWidget(note);
    box->addWidget(acc_url);

    auto* acc_layout = new CollapsibleBox(QStringLiteral("② 表示レイアウト・文章フォーマット設定"));
    auto* form = new QFormLayout();
    cd_pos_combo = new QComboBox();
    // The Japanese text is only shown; the data "top" or "bottom" is what stands for the choice.
    cd_pos_combo->addItem(QStringLiteral("時計の上"), QStringLiteral("top"));
    cd_pos_combo->addItem(QStringLiteral("時計の下"), QStringLiteral("bottom"));
    form->addRow(QStringLiteral("配置場所:"), cd_pos_combo);
    cd_max_spin = new QSpinBox();
    form->addRow(QStringLiteral("表示件数 (時間の被りは1枠):"), cd_max_spin);
    cd_font_spin = new QSpinBox();
    form->addRow(QStringLiteral("文字サイズ:"), cd_font_spin);
    cd_fmt_edit = new QLineEdit();
    cd_fmt_edit->setPlaceholderText(QStringLiteral("例: 次の「{schedule}」まで あと {countdown}"));
    form->addRow(QStringLiteral("カウントダウン文:"), cd_fmt_edit);
    // The button and check box come in as references to member pointers, so the call creates the
    // widgets and fills the members that bind_controls uses later. It serves the normal and the
    // in-progress text alike.
    const auto decoration_row = [&](const QString& label, ColorChoice*& button, QCheckBox*& check) {
        button = new ColorChoice(QStringLiteral("文字色を選択"), swatch_face_style, this);
        check = new QCheckBox(QStringLiteral("太字"));
        auto* row = new QHBoxLayout();
        row->addWidget(button);
        row->addWidget(check);
        row->addStretch();
        form->addRow(label, row);
    };
    decoration_row(QStringLiteral("  ┗ 通常文字装飾:"), cd_color_btn, cd_bold_check);
    ip_fmt_edit = new QLineEdit();
    ip_fmt_edit->setPlaceholderText(QStringLiteral("例: 「{schedule}」進行中"));
    form->addRow(QStringLiteral("進行中（時間中）文:"), ip_fmt_edit);
    decoration_row(QStringLiteral("  ┗ 進行中文字装飾:"), ip_color_btn, ip_bold_check);
    auto* hint = new QLabel(QStringLiteral("※{schedule}に「予定名」、{countdown}に「残り時間」が入ります。"));
    hint->setStyleSheet(QStringLiteral("color: #2563eb; font-size: 11px;"));
    // Unwrapped, this line alone made the panel wider than the dialog at its 530-pixel width.
    hint->setWordWrap(true);
    form->addRow(QString(), hint);
    acc_layout->main_layout->addLayout(form);
    box->addWidget(acc_layout);

    auto* acc_alert = new CollapsibleBox(QStringLiteral("③ カウントダウン文字色アラート設定"));
    add_alert_btn = new QPushButton(QStringLiteral("＋ 条件を追加"));
    acc_alert->main_layout->addWidget(add_alert_btn);
    // The rows get a layout of their own under the button, so a new one can simply be appended,
    // with no position to work out as in the clock list.
    alert_vbox = new QVBoxLayout();
    acc_alert->main_layout->addLayout(alert_vbox);
    box->addWidget(acc_alert);

    panel->addWidget(group);
}

void MonitorConfigWidget::build_format_section(QVBoxLayout* panel)
{
    auto* acc_format = new CollapsibleBox(QStringLiteral("🕒 時計・日付の表示フォーマット"));
    auto* form = new QFormLayout();
    sec_check = new QCheckBox(QStringLiteral("秒を表示"));
    form->addRow(QStringLiteral("時間表示:"), sec_check);
    h24_check = new QCheckBox(QStringLiteral("24時間表記"));
    form->addRow(QString(), h24_check);
    break_check = new QCheckBox(QStringLiteral("日付と時間を改行"));
    form->addRow(QString(), break_check);
    swap_check = new QCheckBox(QStringLiteral("日付と時間の位置を逆にする"));
    form->addRow(QString(), swap_check);
    sep_edit = new QLineEdit();
    sep_edit->setPlaceholderText(QStringLiteral("空欄で区切り線なし"));
    form->addRow(QStringLiteral("時計の区切り文字:"), sep_edit);
    // Text and data are the same string here, so rewording an entry would also change the value it
    // stands for. The position and alignment lists below work the same way.
    date_fmt = text_combo({QStringLiteral("YYYY/MM/DD"),
                           QStringLiteral("YYYY年MM月DD日"),
                           QStringLiteral("MM/DD/YYYY"),
                           QStringLiteral("DD/MM/YYYY")});
    form->addRow(QStringLiteral("日付形式:"), date_fmt);
    day_fmt = new QComboBox();
    // Here the text is free to change while the data code must stay: choosing the entry with the
    // example (Wed) stands for "en_short".
    day_fmt->addItem(QStringLiteral("short (日本語) 例: (水)"), QStringLiteral("ja_short"));
    day_fmt->addItem(QStringLiteral("long (日本語) 例: (水曜日)"), QStringLiteral("ja_long"));
    day_fmt->addItem(QStringLiteral("short (English) 例: (Wed)"), QStringLiteral("en_short"));
    day_fmt->addItem(QStringLiteral("long (English) 例: (Wednesday)"), QStringLiteral("en_long"));
    day_fmt->addItem(QStringLiteral("非表示"), QStringLiteral("none"));
    form->addRow(QStringLiteral("曜日の形式:"), day_fmt);
    acc_format->main_layout->addLayout(form);
    panel->addWidget(acc_format);
}

void MonitorConfigWidget::build_position_section(QVBoxLayout* panel)
{
    auto* acc_pos = new CollapsibleBox(QStringLiteral("📐 配置・レイアウト"));
    auto* form = new QFormLayout();
    pos_combo = text_combo({QStringLiteral("top-left"),
                            QStringLiteral("top-right"),
                            QStringLiteral("bottom-left"),
                            QStringLiteral("bottom-right")});
    form->addRow(QStringLiteral("配置:"), pos_combo);
    auto* margins = new QHBoxLayout();
    margins->setAlignment(Qt::AlignLeft);
    margin_x = new QSpinBox();
    margin_x->setFixedWidth(100);
    margin_y = new QSpinBox();
    margin_y->setFixedWidth(100);
    margins->addWidget(new QLabel(QStringLiteral("X:")));
    margins->addWidget(margin_x);
    margins->addSpacing(15);
    margins->addWidget(new QLabel(QStringLiteral("Y:")));
    margins->addWidget(margin_y);
    form->addRow(QStringLiteral("端からの座標:"), margins);
    align_combo = text_combo({QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")});
    form->addRow(QStringLiteral("テキストの揃え:"), align_combo);
    padding_spin = new QSpinBox();
    form->addRow(QStringLiteral("内側の余白 (px):"), padding_spin);
    acc_pos->main_layout->addLayout(form);
    panel->addWidget(acc_pos);
}

void MonitorConfigWidget::build_design_section(QVBoxLayout* panel)
{
    auto* acc_design = new CollapsibleBox(QStringLiteral("🎨 デザイン・カラー"));
    auto* form = new QFormLayout();
    auto* font_row = new QHBoxLayout();
    font_size_spin = new QSpinBox();
    font_bold_check = new QCheckBox(QStringLiteral("太字"));
    font_row->addWidget(font_size_spin);
    font_row->addWidget(new QLabel(QStringLiteral("px")));
    font_row->addSpacing(10);
    font_row->addWidget(font_bold_check);
    font_row->addStretch();
    form->addRow(QStringLiteral("フォント:"), font_row);
    text_color_btn = new ColorChoice(QStringLiteral("文字色を選択"), contrast_face_style, this);
    form->addRow(QStringLiteral("色:"), text_color_btn);
    bg_color_btn = new ColorChoice(QStringLiteral("背景色を選択"), contrast_face_style, this);
    form->addRow(QString(), bg_color_btn);
    auto* opacity_row = new QHBoxLayout();
    opacity_slider = new QSlider(Qt::Horizontal);
    // Must follow the slider's creation, because the label reads its value at once and connects to
    // it.
    opacity_lbl = percent_label(opacity_slider);
    opacity_row->addWidget(opacity_slider);
    opacity_row->addWidget(opacity_lbl);
    form->addRow(QStringLiteral("背景の不透明度:"), opacity_row);
    radius_spin = new QSpinBox();
    form->addRow(QStringLiteral("角の丸み (px):"), radius_spin);
    acc_design->main_layout->addLayout(form);
    panel->addWidget(acc_design);
}

// Pairs each control with its record key. Both directions of the panel depend on this list:
// update_ui_from_settings loads through it and get_current_settings stores through it, so a
// control left out would neither show its value nor have it saved.
void MonitorConfigWidget::bind_controls()
{
    // The load function ignores the record it is given, because rebuild_clock_items_ui reads
    // `settings`. That holds as long as `settings` is the record passed to the bindings' load, as
    // update_ui_from_settings does. Storing reads the rows, so text typed since the last rebuild
    // is included.
    bindings.bind(
        keys::CLOCKS,
        [this](const MonitorSettings&) { rebuild_clock_items_ui(); },
        [this] { return clocks_json(current_clocks()); });
    bindings.bind(sec_check, keys::SHOW_SECONDS);
    bindings.bind(h24_check, keys::USE_24HOUR);
    bindings.bind(break_check, keys::LINE_BREAK);
    bindings.bind(swap_check, keys::SWAP_DATE_TIME);
    bindings.bind(sep_edit, keys::SEPARATOR);
    bindings.bind(date_fmt, keys::DATE_FORMAT);
    bindings.bind(day_fmt, keys::DAY_FORMAT);
    bindings.bind(pos_combo, keys::POSITION);
    bindings.bind(align_combo, keys::TEXT_ALIGNMENT);
    bindings.bind(margin_x, keys::MARGIN_X);
    bindings.bind(margin_y, keys::MARGIN_Y);
    bindings.bind(font_size_spin, keys::FONT_SIZE);
    bindings.bind(font_bold_check, keys::FONT_BOLD);
    // A colour button holds no value of its own the way a spin box does: the panel's record
    // keeps the chosen colours, so a reload shows them again.
    bindings.bind(text_color_btn, keys::TEXT_COLOR, &settings);
    bindings.bind(bg_color_btn, keys::BG_COLOR, &settings);
    bindings.bind(opacity_slider, keys::BG_OPACITY);
    bindings.bind(padding_spin, keys::PADDING);
    bindings.bind(radius_spin, keys::BORDER_RADIUS);
    bindings.bind(enable_cd_check, keys::ENABLE_COUNTDOWN);
    // The fetcher's own reading, so the field shows the feed that is fetched.
    bindings.bind(url_edit, keys::ICAL_URL, feed_url, true);
    bindings.bind(interval_widget, keys::ICAL_INTERVAL);
    bindings.bind(cd_pos_combo, keys::COUNTDOWN_POSITION, shown_countdown_position);
    bindings.bind(cd_max_spin, keys::COUNTDOWN_MAX_ITEMS);
    bindings.bind(cd_font_spin, keys::COUNTDOWN_FONT_SIZE);
    bindings.bind(cd_color_btn, keys::COUNTDOWN_DEFAULT_COLOR, &settings);
    bindings.bind(cd_bold_check, keys::COUNTDOWN_DEFAULT_BOLD);
    bindings.bind(cd_fmt_edit, keys::COUNTDOWN_FMT);
    bindings.bind(ip_fmt_edit, keys::INPROGRESS_FMT);
    bindings.bind(ip_color_btn, keys::INPROGRESS_COLOR, &settings);
    bindings.bind(ip_bold_check, keys::INPROGRESS_BOLD);
    // Unlike the clocks, the alerts are loaded from the record passed in, and their edits are not
    // copied into `settings`. Storing walks the rows in the order they are displayed.
    bindings.bind(
        keys::COUNTDOWN_ALERTS,
        [this](const MonitorSettings& record) { load_alert_rows(record); },
        [this] {
            QList<AlertForm> alerts;
            for (const AlertRow* row : alert_widgets)
                alerts.append(row->current());
            return alerts_json(alerts);
        });
}

// Goes through the bindings instead of emitting `changed` directly, so that rows created during a
// load cause no notice. load_alert_rows relies on this, as add_alert_row calls it for every row.
void MonitorConfigWidget::notify_changed()
{
    bindings.notify_edited();
}

void MonitorConfigWidget::load_record(const MonitorSettings& record)
{
    // Replaces the old record as a whole, with colours chosen and clocks added since the last
    // load. The colour bindings were given the address of `settings`, so the new value is assigned
    // into the same object.
    settings = panel_record(record);
    update_ui_from_settings();
}

void MonitorConfigWidget::update_ui_from_settings()
{
    // The panel's own reactions (percentage label, offset steppers) still run; only `changed` waits.
    bindings.load(settings);
}

// Starts from an empty object, so the result holds what the bindings write and nothing else: a key
// present in `settings` but bound to no control is not carried over.
MonitorSettings MonitorConfigWidget::get_current_settings() const
{
    MonitorSettings record = nlohmann::ordered_json::object();
    bindings.store(record);
    return record;
}

// Reads the rows and not `settings`, which does not learn of edits inside a row until a clock is
// added or removed. The order is that of the rows on screen.
QList<ClockForm> MonitorConfigWidget::current_clocks() const
{
    QList<ClockForm> clocks;
    for (const ClockRow* row : clock_widgets)
        clocks.append(row->current());
    return clocks;
}

// Replaces all alert rows with those read from `record`. The old ones must be out of the list
// before the new ones are appended, or a later store would write both.
void MonitorConfigWidget::load_alert_rows(const MonitorSettings& record)
{
    for (AlertRow* row : std::as_const(alert_widgets)) {
        alert_vbox->removeWidget(row);
        // deleteLater waits for the event loop, and until then the row is still a child widget;
        // hiding it keeps it from being drawn outside the layout.
        row->hide();
        row->deleteLater();
    }
    alert_widgets.clear();
    for (const AlertForm& alert : read_alerts(record))
        add_alert_row(alert.threshold_sec, alert.color, alert.bold);
}

// Throws away every clock row and builds new ones from `settings`. A caller that changes the list
// must therefore write it to `settings` first, including the edits still held by the rows, or they
// are lost.
void MonitorConfigWidget::rebuild_clock_items_ui()
{
    for (ClockRow* row : std::as_const(clock_widgets)) {
        clock_layout->removeWidget(row);
        row->hide();
        // Deletion has to wait: when a clock is removed, this runs inside a signal sent by one of
        // these very rows, and deleting it at once would destroy the sender during its own call.
        row->deleteLater();
    }
    clock_widgets.clear();

    const QList<ClockForm> clocks = read_clocks(settings);
    for (qsizetype i = 0; i < clocks.size(); ++i) {
        auto* row = new ClockRow(clocks[i]);
        // With a single clock its delete button is disabled, so one always remains;
        // remove_clock_item checks the same rule.
        row->del_btn->setEnabled(clocks.size() > 1);
        connect(row, &ClockRow::changed, this, &MonitorConfigWidget::notify_changed);
        // The index is fixed when the row is made. It stays right because every addition or
        // removal rebuilds all rows: after index 1 of three is removed, the former third clock
        // gets a new row with index 1.
        connect(row, &ClockRow::remove_requested, this, [this, i] { remove_clock_item(i); });
        // Inserting at the button's position pushes the button down. With two rows placed it
        // stands at 2; the third row takes 2 and the button moves to 3, so the rows keep the
        // list's order.
        clock_layout->insertWidget(clock_layout->indexOf(add_clock_btn), row);
        clock_widgets.append(row);
    }
    // Set on every rebuild, so the button disappears with the fifth clock and returns once one is
    // removed.
    add_clock_btn->setVisible(clocks.size() < MAX_CLOCKS);
}

void MonitorConfigWidget::add_clock_item()
{
    if (clock_widgets.size() >= MAX_CLOCKS)
        return;
    // Taken from the rows, so names and other edits not yet in `settings` survive the rebuild
    // below.
    QList<ClockForm> clocks = current_clocks();
    // The number is the count before appending plus one: with two clocks the new one is named 都市3.
    clocks.append(ClockForm{QStringLiteral("都市%1").arg(clocks.size() + 1), QStringLiteral("local"), 0, true});
    // The order matters: the rebuild reads `settings`, and the notice comes last so that a
    // listener asking for the current settings finds the new row.
    set_value(settings, keys::CLOCKS, clocks_json(clocks));
    rebuild_clock_items_ui();
    notify_changed();
}

void MonitorConfigWidget::remove_clock_item(qsizetype index)
{
    // Refuses to remove the last clock and ignores an index outside the list.
    if (clock_widgets.size() <= 1 || index < 0 || index >= clock_widgets.size())
        return;
    QList<ClockForm> clocks;
    for (qsizetype i = 0; i < clock_widgets.size(); ++i) {
        // Copies every row except the removed one, with its present contents, so the remaining
        // clocks keep edits made since the last rebuild.
        if (i != index)
            clocks.append(clock_widgets[i]->current());
    }
    set_value(settings, keys::CLOCKS, clocks_json(clocks));
    rebuild_clock_items_ui();
    notify_changed();
}

// Appends one alert row, both for the add button and for each alert of a loaded record. The
// closing notice reaches listeners only in the first case, since the bindings hold it back during
// a load.
void MonitorConfigWidget::add_alert_row(long long threshold_sec, const QString& color, bool bold)
{
    auto* row = new AlertRow(AlertForm{threshold_sec, color, bold});
    connect(row, &AlertRow::changed, this, &MonitorConfigWidget::notify_changed);
    connect(row, &AlertRow::remove_requested, this, &MonitorConfigWidget::remove_alert_row);
    alert_vbox->addWidget(row);
    alert_widgets.append(row);
    notify_changed();
}

// Takes the row itself and not an index, so the other rows can stay as they are and no rebuild is
// needed.
void MonitorConfigWidget::remove_alert_row(AlertRow* row)
{
    // A row already taken out may still exist until the event loop deletes it; a second request
    // from it ends here without a notice.
    if (!alert_widgets.removeOne(row))
        return;
    alert_vbox->removeWidget(row);
    row->hide();
    row->deleteLater();
    // Sent after the row has left the list, so settings collected by a listener no longer contain
    // the alert.
    notify_changed();
}
