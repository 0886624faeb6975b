#include "ui/settings_dialog.h"

#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "settings/value_readers.h"
#include "ui/dialog_announcements.h"
#include "ui/dialog_fit.h"
#include "ui/display_list.h"
#include "ui/freed_memory.h"
#include "ui/general_tab.h"
#include "ui/maker_links.h"
#include "ui/monitor_config_widget.h"
#include "ui/settings_host.h"
#include "ui/style_sheet_caches.h"
#include "ui/wheel_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

using nlohmann::ordered_json;

namespace {

constexpr int RESET_MONITOR_RECORDS = 10;

const QString DIALOG_TITLE = QStringLiteral("Veltrino - 設定");

struct ScreenList
{
    QList<ScreenDescription> screens;
    int primary_index = -1;
};

ScreenList read_screens()
{
    ScreenList list;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        list.screens.append({screen->model(), screen->name()});
    list.primary_index = static_cast<int>(screens.indexOf(QGuiApplication::primaryScreen()));
    return list;
}

// The record the panel of display `key` starts from: the stored one, or the defaults.
const MonitorSettings& monitor_record(const AppSettings& settings, const QString& key)
{
    const ordered_json* monitors = stored_value(settings, keys::MONITORS);
    const ordered_json* record = monitors ? find_value(*monitors, key.toStdString()) : nullptr;
    return record ? *record : DEFAULT_MONITOR_SETTINGS;
}

// The size the dialog opens with where the screen has room for it.
constexpr QSize PREFERRED_SIZE(530, 750);

// Room for the window manager's frame, which is not known before the dialog is shown: a title
// bar and thin borders, generously counted.
constexpr QMargins FRAME_ALLOWANCE(10, 40, 10, 10);

// A tab's content inside a scroll area of its own, so that the dialog can be lower than it.
QScrollArea* scrolled(QWidget* content)
{
    auto* area = new QScrollArea();
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    new WheelGuard(area);
    return area;
}

} // namespace

SettingsDialog::SettingsDialog(SettingsHost& host, const AppSettings& live_settings, int target_tab, QWidget* parent)
    : QDialog(parent)
    , manager(host)
    , settings(live_settings)
{
    setWindowTitle(DIALOG_TITLE);
    // Panels write into this map; a hand-edited value of another kind could not take them.
    const ordered_json* monitors = stored_value(settings, keys::MONITORS);
    if (!monitors || !monitors->is_object())
        set_value(settings, keys::MONITORS, ordered_json::object());
    init_ui();
    // The screen under the pointer is the one whose tray icon was clicked.
    QScreen* target = QGuiApplication::screenAt(QCursor::pos());
    if (!target)
        target = QGuiApplication::primaryScreen();
    if (target)
        fit_to_screen(*target);
    else
        resize(PREFERRED_SIZE);
    show_tab(target_tab);
    connect_signals();
    announcement_part->fetch_in_background();
    // Queued, so that it runs once the dialog's widgets are gone too. Without it each opening
    // left an entry for each spin box and combo box in the style sheets' cache, the pictures of
    // its buttons in the pixmap cache (filed under each button's own palette, so never found
    // again) and the freed image of the window in the heap.
    connect(
        this,
        &QObject::destroyed,
        qApp,
        [] {
            drop_style_sheet_caches();
            QPixmapCache::clear();
            return_freed_memory();
        },
        Qt::QueuedConnection);
}

QString SettingsDialog::get_primary_idx_str()
{
    return primary_display_key(read_screens().primary_index);
}

void SettingsDialog::show_tab(int index)
{
    if (index >= 0 && index < tabs->count())
        tabs->setCurrentIndex(index);
}

int SettingsDialog::current_tab() const
{
    return tabs->currentIndex();
}

const AppSettings& SettingsDialog::working_copy() const
{
    return settings;
}

GeneralTab* SettingsDialog::general_tab() const
{
    return general;
}

const QList<MonitorConfigWidget*>& SettingsDialog::display_panels() const
{
    return monitor_widgets;
}

void SettingsDialog::init_ui()
{
    const ScreenList screens = read_screens();
    const QString primary_key = primary_display_key(screens.primary_index);

    tabs = new QTabWidget();
    tabs->setObjectName(QStringLiteral("tabs"));
    general = new GeneralTab(monitor_choice_entries(screens.screens, screens.primary_index));
    general->load(settings, primary_key);
    tabs->addTab(scrolled(general), QStringLiteral("⚙️ 全体設定"));

    auto* display_tab = new QWidget();
    auto* display_layout = new QVBoxLayout(display_tab);
    display_layout->addWidget(new QLabel(QStringLiteral("▼ どの画面のデザインを設定しますか？")));
    target_disp_combo = new QComboBox();
    target_disp_combo->setObjectName(QStringLiteral("display_choice"));
    target_disp_combo->setStyleSheet(QStringLiteral("padding: 5px; font-weight: bold;"));
    for (const ChoiceEntry& entry : edited_display_entries(screens.screens, screens.primary_index))
        target_disp_combo->addItem(entry.text, entry.data);
    display_layout->addWidget(target_disp_combo);
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    new WheelGuard(scroll);
    disp_stacked = new QStackedWidget();
    disp_stacked->setObjectName(QStringLiteral("display_pages"));
    for (qsizetype i = 0; i < screens.screens.size(); ++i) {
        auto* panel = new MonitorConfigWidget(monitor_record(settings, QString::number(i)));
        connect(panel, &MonitorConfigWidget::changed, this, &SettingsDialog::preview_changes);
        disp_stacked->addWidget(panel);
        monitor_widgets.append(panel);
    }
    scroll->setWidget(disp_stacked);
    display_layout->addWidget(scroll);
    connect(target_disp_combo, &QComboBox::currentIndexChanged, this, &SettingsDialog::on_target_disp_changed);
    tabs->addTab(display_tab, QStringLiteral("🎨 表示・外観 (画面別)"));

    const QString link_line = link_line_html(configured_maker_links());
    auto* links = new QLabel(link_line);
    // A build without link targets has no line to show.
    links->setVisible(!link_line.isEmpty());
    links->setTextFormat(Qt::RichText);
    links->setAlignment(Qt::AlignCenter);
    links->setStyleSheet(QStringLiteral("font-size: 12px; color: #4b5563;"));
    links->setOpenExternalLinks(true);

    reset_btn = new QPushButton(QStringLiteral("デフォルトに戻す"));
    reset_btn->setObjectName(QStringLiteral("reset_button"));
    reset_btn->setMinimumHeight(38);
    reset_btn->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #f3f4f6; color: #4b5563; border: 1px solid #d1d5db; border-radius: 6px;"
        " font-weight: bold; } QPushButton:hover { background-color: #e5e7eb; }"));
    save_btn = new QPushButton(QStringLiteral("設定を保存して閉じる (Save)"));
    save_btn->setObjectName(QStringLiteral("save_button"));
    save_btn->setMinimumHeight(38);
    save_btn->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #3b82f6; color: white; border: none; border-radius: 6px; font-weight: bold;"
        " font-size: 13px; } QPushButton:hover { background-color: #2563eb; }"));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addWidget(reset_btn, 1);
    buttons->addWidget(save_btn, 2);

    auto* main_layout = new QVBoxLayout(this);
    main_layout->addWidget(tabs);
    main_layout->addWidget(links);
    main_layout->addSpacing(10);
    main_layout->addLayout(buttons);
    announcement_part = new DialogAnnouncements(manager, settings, general->announcement_layout, this);
    announcement_part->update_ui();
}

void SettingsDialog::fit_to_screen(QScreen& screen)
{
    setScreen(&screen);
    const QRect client = fitted_dialog_geometry(PREFERRED_SIZE, FRAME_ALLOWANCE, screen.availableGeometry());
    resize(client.size());
    // A position the window manager takes as the frame's, as openbox does for a new window.
    move(client.topLeft() - QPoint(FRAME_ALLOWANCE.left(), FRAME_ALLOWANCE.top()));
}

void SettingsDialog::connect_signals()
{
    // Only now: filling the controls with their first values previewed nothing.
    connect(general, &GeneralTab::changed, this, &SettingsDialog::preview_changes);
    connect(reset_btn, &QPushButton::clicked, this, &SettingsDialog::reset_to_defaults);
    connect(save_btn, &QPushButton::clicked, this, &SettingsDialog::save_and_close);
}

DialogAnnouncements& SettingsDialog::announcements() const
{
    return *announcement_part;
}

void SettingsDialog::on_target_disp_changed(int index)
{
    disp_stacked->setCurrentIndex(index);
}

void SettingsDialog::update_settings_from_ui()
{
    general->store(settings);
    ordered_json& monitors = settings[keys::MONITORS.name];
    for (qsizetype i = 0; i < monitor_widgets.size(); ++i)
        monitors[std::to_string(i)] = monitor_widgets[i]->get_current_settings();
}

void SettingsDialog::preview_changes()
{
    update_settings_from_ui();
    manager.apply_preview(settings);
}

void SettingsDialog::reset_to_defaults()
{
    AppSettings fresh = DEFAULT_SETTINGS;
    // The announcements and read marks are not settings the user chose; client_id is not kept,
    // so the next load gives the program a new identifier.
    for (const AppKey kept :
         std::initializer_list<AppKey>{keys::ANNOUNCEMENTS, keys::LAST_ANNOUNCEMENT_CHECK, keys::READ_ANNOUNCEMENTS}) {
        if (const ordered_json* value = stored_value(settings, kept))
            set_value(fresh, kept, *value);
    }
    ordered_json monitors = ordered_json::object();
    for (int i = 0; i < RESET_MONITOR_RECORDS; ++i)
        monitors[std::to_string(i)] = DEFAULT_MONITOR_SETTINGS;
    set_value(fresh, keys::MONITORS, std::move(monitors));
    settings = std::move(fresh);

    general->load(settings, get_primary_idx_str());
    for (MonitorConfigWidget* panel : std::as_const(monitor_widgets))
        panel->load_record(DEFAULT_MONITOR_SETTINGS);
    preview_changes();
}

void SettingsDialog::save_and_close()
{
    for (MonitorConfigWidget* panel : std::as_const(monitor_widgets))
        panel->settle_edits();
    update_settings_from_ui();
    QString reason;
    if (!save_settings(settings, manager.settings_path(), &reason)) {
        show_save_failure(reason);
        return;
    }
    manager.update_autostart(read_setting(settings, keys::AUTOSTART));
    accept();
}

void SettingsDialog::show_save_failure(const QString& reason)
{
    auto* box = new QMessageBox(
        QMessageBox::Warning, DIALOG_TITLE, QStringLiteral("設定を保存できませんでした。"), QMessageBox::Ok, this);
    box->setInformativeText(
        QStringLiteral("%1\n\nファイル: %2\n\n変更は保存されていません。もう一度保存するか、保存せずに閉じてください。")
            .arg(reason, manager.settings_path()));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void SettingsDialog::keyPressEvent(QKeyEvent* event)
{
    // Measured: Enter in a clock's label otherwise pressed the dialog's default button,
    // "デフォルトに戻す", and every setting went back to its default. A focused button still
    // takes Enter itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
