/*
 * Drives the settings dialog through the manager, from the tray menu to saving, cancelling and
 * exiting, and checks the live settings, the overlay and the file after it. The dialog edits a
 * working copy that is previewed in the overlay: saving makes it live and writes it, while
 * rejecting brings the earlier settings back except for announcements and read marks. A closed
 * dialog is deleted later through the event queue, so tests flush deletions where it matters. Icon
 * cache keys show whether an icon was made afresh.
 */
#include "app/clock_manager.h"
#include "overlay/clock_window.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "support/dialog_parts.h"
#include "support/json_text.h"
#include "support/temp_settings_dir.h"
#include "ui/general_tab.h"
#include "ui/monitor_config_widget.h"
#include "ui/settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using nlohmann::ordered_json;

namespace {

// Chooses a tray menu entry as a user would: 0 and 1 the settings tabs, 3 the exit.
void choose_tray_entry(ClockManager& manager, int entry)
{
    QMenu* menu = manager.tray()->contextMenu();
    // A failure here returns from this helper, not from the calling test, which carries on with
    // the failure recorded.
    QVERIFY(menu);
    menu->actions().at(entry)->trigger();
}

// Counts visible dialogs: one that was closed but still waits for its deletion is hidden and must
// not count.
int open_dialogs()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<SettingsDialog*>(w) && w->isVisible())
            ++count;
    }
    return count;
}

// deleteLater() takes effect in the event loop, which a running test function does not return to.
// Naming the event type delivers the pending deletions at once, for any receiver.
void flush_deletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Reads the alpha, 0 to 255, of the first overlay window. At least one window must exist, as
// first() may not be called on an empty list.
int overlay_alpha(const ClockManager& manager)
{
    return manager.overlay_windows().first()->background_color().alpha();
}

} // namespace

class TestOpenSettings : public QObject
{
    Q_OBJECT

private slots:
    void tray_entries_open_one_dialog_on_their_tab();
    void save_makes_the_working_copy_live();
    void first_start_edits_keep_the_primary_choice();
    void close_without_save_restores_but_keeps_read_marks();
    void exit_entry_while_open_ends_with_zero_and_writes_nothing();
    void every_opening_shows_the_same_icon();
    void tray_icon_is_made_again_only_for_a_new_count_data();
    void tray_icon_is_made_again_only_for_a_new_count();
};

void TestOpenSettings::tray_entries_open_one_dialog_on_their_tab()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    const AppSettings before = manager.live_settings();
    // A QPointer turns null when its window is destroyed, so a replacement created at the same
    // address cannot pass for the original.
    const QPointer<ClockWindow> window = manager.overlay_windows().first();

    choose_tray_entry(manager, 1);
    QPointer<SettingsDialog> dialog = manager.open_settings_dialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->current_tab(), 1);
    // Opening previews nothing.
    QCOMPARE(dumped(manager.live_settings()), dumped(before));
    QCOMPARE(manager.overlay_windows().first(), window.data());
    // The program's other windows, the tray among them, stay usable.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(!dialog->isModal());

    choose_tray_entry(manager, 0);
    // A second request while the dialog is open reuses it and just switches the tab.
    QCOMPARE(manager.open_settings_dialog(), dialog.data());
    QCOMPARE(dialog->current_tab(), 0);
    choose_tray_entry(manager, 1);
    QCOMPARE(dialog->current_tab(), 1);
    QCOMPARE(open_dialogs(), 1);

    dialog->reject();
    // The manager lets go of the dialog at once, while the object itself lives until the flush
    // below.
    QCOMPARE(manager.open_settings_dialog(), nullptr);
    flush_deletions();
    QVERIFY(dialog.isNull());

    // A later request opens a fresh dialog.
    choose_tray_entry(manager, 0);
    QVERIFY(manager.open_settings_dialog());
    QCOMPARE(manager.open_settings_dialog()->current_tab(), 0);
    QCOMPARE(open_dialogs(), 1);
}

void TestOpenSettings::save_makes_the_working_copy_live()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    manager.open_settings(1);
    SettingsDialog* dialog = manager.open_settings_dialog();
    QVERIFY(dialog);
    // 80 percent opacity becomes alpha 204, which is 255 * 0.8.
    dialog->display_panels().first()->opacity_slider->setValue(80);
    QCOMPARE(overlay_alpha(manager), 204); // previewed at once
    dialog->general_tab()->hover_check->click();
    // Copied before the click, since saving closes the dialog and it must not be relied on
    // afterwards.
    const AppSettings working = dialog->working_copy();

    save_button(*dialog)->click();
    QCOMPARE(manager.open_settings_dialog(), nullptr);
    QCOMPARE(dumped(manager.live_settings()), dumped(working));
    QCOMPARE(dumped(load_settings(dir.settings_file())), dumped(manager.live_settings()));
    QCOMPARE(overlay_alpha(manager), 204);
}

void TestOpenSettings::first_start_edits_keep_the_primary_choice()
{
    TempSettingsDir dir; // no file: the choice is "primary"
    ClockManager manager(get_settings_path());
    const QPointer<ClockWindow> window = manager.overlay_windows().first();
    manager.open_settings(0);
    SettingsDialog* dialog = manager.open_settings_dialog();
    QVERIFY(dialog);

    dialog->general_tab()->stay_on_top_check->click();
    dialog->display_panels().first()->opacity_slider->setValue(70);
    // Carries out any pending deletion now: had a preview replaced the window, the pointer would
    // be null in the checks below.
    flush_deletions();
    // Restyled in place: the preview kept the choice, so the window was not re-created.
    QCOMPARE(manager.overlay_windows(), QList<ClockWindow*>{window.data()});
    QVERIFY(window);
    // The quotes belong to the expected text: the stored value has to remain the word "primary"
    // and not become the index it currently leads to.
    QCOMPARE(dumped(manager.live_settings()["monitor"]), QStringLiteral(R"("primary")"));

    save_button(*dialog)->click();
    QCOMPARE(dumped(load_settings(dir.settings_file())["monitor"]), QStringLiteral(R"("primary")"));
    QCOMPARE(manager.overlay_windows(), QList<ClockWindow*>{window.data()});
}

void TestOpenSettings::close_without_save_restores_but_keeps_read_marks()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    const AppSettings before = manager.live_settings();
    // The raw bytes are kept, as comparing parsed settings would miss a rewrite of the file with
    // the same values.
    const QByteArray file_before = dir.read_settings();
    const int alpha_before = overlay_alpha(manager);

    manager.open_settings(1);
    SettingsDialog* dialog = manager.open_settings_dialog();
    dialog->display_panels().first()->opacity_slider->setValue(90);
    dialog->general_tab()->stay_on_top_check->click();
    // Makes sure the preview had an effect; otherwise the restored alpha at the end would prove
    // nothing.
    QVERIFY(overlay_alpha(manager) != alpha_before);
    // What the announcements part hands the manager when an announcement is read while the
    // dialog is open; a cancel takes them from the manager, not from the working copy.
    const ordered_json announcements = ordered_json::array({ordered_json{{"id", 7}, {"message", "m"}}});
    const ordered_json read_marks = ordered_json::array({"7"});
    manager.adopt_announcements(announcements, read_marks);

    // Escape rejects a QDialog, the same path as closing it without saving.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(manager.open_settings_dialog(), nullptr);
    // What must remain is the state before the opening plus the two adopted keys. The opacity and
    // stay-on-top edits have to be gone, and the unchanged file shows that neither adopting nor
    // cancelling wrote to it.
    AppSettings expected = before;
    set_value(expected, keys::ANNOUNCEMENTS, announcements);
    set_value(expected, keys::READ_ANNOUNCEMENTS, read_marks);
    QCOMPARE(dumped(manager.live_settings()), dumped(expected));
    QCOMPARE(overlay_alpha(manager), alpha_before);
    QCOMPARE(dir.read_settings(), file_before);
}

void TestOpenSettings::exit_entry_while_open_ends_with_zero_and_writes_nothing()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    const AppSettings before = manager.live_settings();
    const QByteArray file_before = dir.read_settings();

    QPointer<SettingsDialog> dialog;
    // Queued to run inside exec(), because the exit entry has to end a running event loop. It is
    // chosen with two edits unsaved and the dialog still open.
    QTimer::singleShot(0, &manager, [&] {
        choose_tray_entry(manager, 0);
        dialog = manager.open_settings_dialog();
        dialog->general_tab()->autostart_check->click();
        dialog->display_panels().first()->font_size_spin->setValue(90);
        choose_tray_entry(manager, 3);
    });
    // Ends the loop if the exit entry fails to: code 7 after 10 s fails the comparison with 0
    // instead of letting the test hang.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 0);

    QCOMPARE(manager.open_settings_dialog(), nullptr);
    // By now the dialog may be deleted or merely hidden; either is accepted.
    QVERIFY(!dialog || !dialog->isVisible());
    QCOMPARE(dumped(manager.live_settings()), dumped(before));
    QCOMPARE(dir.read_settings(), file_before);
}

// A fresh icon at each opening rendered a new picture into Qt's pixmap cache every time, 256 KiB
// a cycle until the cache was full.
void TestOpenSettings::every_opening_shows_the_same_icon()
{
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    QList<qint64> icons;
    for (int i = 0; i < 3; ++i) {
        choose_tray_entry(manager, 0);
        SettingsDialog* dialog = manager.open_settings_dialog();
        QVERIFY(dialog);
        QVERIFY(!dialog->windowIcon().isNull());
        // Copies of a QIcon share one cache key, so equal keys mean the same icon and not just one
        // that looks alike.
        icons.append(dialog->windowIcon().cacheKey());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(manager.open_settings_dialog(), nullptr);
        // Removes the closed dialog, so the next round has to build a new one and set its icon
        // again.
        flush_deletions();
    }
    QCOMPARE(icons, QList<qint64>(3, icons.first()));
}

void TestOpenSettings::tray_icon_is_made_again_only_for_a_new_count_data()
{
    QTest::addColumn<int>("unread");
    // Zero covers the icon without unread announcements. Two leaves room for the extra step in
    // which a read mark lowers the count.
    QTest::newRow("no announcements") << 0;
    QTest::newRow("two unread") << 2;
}

// Each opening reports the announcements to the manager. A tray icon made afresh has a new
// cache key, and the tray's scaled pictures of every one of them stayed in Qt's pixmap cache.
void TestOpenSettings::tray_icon_is_made_again_only_for_a_new_count()
{
    QFETCH(int, unread);
    TempSettingsDir dir;
    ClockManager manager(get_settings_path());
    AppSettings settings = manager.live_settings();
    ordered_json announcements = ordered_json::array();
    // Ids run from 1 to the wanted count; for 0 the loop is skipped and the array stays empty.
    for (int id = 1; id <= unread; ++id)
        announcements.push_back(ordered_json{{"id", id}, {"message", "m"}});
    set_value(settings, keys::ANNOUNCEMENTS, announcements);
    // Sets the count before the first key is recorded, so that the openings in the loop report the
    // same number the icon already shows.
    manager.apply_preview(settings);

    QList<qint64> icons;
    for (int i = 0; i < 3; ++i) {
        choose_tray_entry(manager, 0);
        QVERIFY(manager.open_settings_dialog());
        QCOMPARE(manager.get_unread_count(), unread);
        icons.append(manager.tray()->icon().cacheKey());
        manager.open_settings_dialog()->reject();
        flush_deletions();
    }
    QCOMPARE(icons, QList<qint64>(3, icons.first()));

    // A read mark changes the count, and so the icon.
    if (unread > 0) {
        // Marks id 1 as read, given as text, which takes the count from 2 to 1 and must produce a
        // different cache key.
        manager.adopt_announcements(announcements, ordered_json::array({"1"}));
        QCOMPARE(manager.get_unread_count(), unread - 1);
        QVERIFY(manager.tray()->icon().cacheKey() != icons.first());
    }
}

QTEST_MAIN(TestOpenSettings)
#include "tst_open_settings.moc"
