#include "support/accessibility_tree.h"
#include "support/desktop_user.h"
#include "support/temp_settings_dir.h"
#include "support/user_program.h"
#include "support/x11_desktop.h"
#include "support/x11_properties.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

const QString GENERAL_TAB = QStringLiteral("⚙️ 全体設定");
const QString DISPLAY_TAB = QStringLiteral("🎨 表示・外観 (画面別)");

ordered_json stored_settings(const TempSettingsDir& dir)
{
    return ordered_json::parse(dir.read_settings().toStdString(), nullptr, false);
}

} // namespace

// The tray menu, the settings dialog and the exit entry, driven as a user drives them: clicks and
// keys through the X server, on what the accessibility tree says is where.
class TestSettingsDialogEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void menu_entries_open_their_tab_and_exit_ends_the_program();
    void edit_shows_on_the_overlay_before_save_writes_it();

private:
    X11Desktop desktop;
};

void TestSettingsDialogEndToEnd::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    qInfo("program under test: %s%s", qPrintable(UserProgram::binary()), UserProgram::packaged() ? " (packaged)" : "");
    QVERIFY(desktop.start_window_manager());
    QVERIFY(desktop.start_compositor());
    QVERIFY(desktop.start_tray());
}

void TestSettingsDialogEndToEnd::menu_entries_open_their_tab_and_exit_ends_the_program()
{
    TempSettingsDir dir;
    UserProgram program(dir);
    QVERIFY(program.start());
    QVERIFY(wait_until([&] { return program.overlay_windows().size() == 1; }, 30000));
    QVERIFY(wait_until([&] { return QFileInfo(dir.settings_file()).size() > 0; }, 20000));
    const QByteArray settings = dir.read_settings();
    AccessibilityTree tree;
    QVERIFY(tree.connected());

    QVERIFY(choose_from_tray(program, TrayEntry::settings));
    QVERIFY(wait_until([&] { return program.dialog_windows().size() == 1; }, 30000));
    QVERIFY(wait_until([&] { return dialog_tab_shown(tree, program, GENERAL_TAB); }, 30000));
    QVERIFY(!dialog_tab_shown(tree, program, DISPLAY_TAB));

    // The other entry, with the dialog open, turns the same dialog to its tab.
    QVERIFY(choose_from_tray(program, TrayEntry::appearance));
    QVERIFY(wait_until([&] { return dialog_tab_shown(tree, program, DISPLAY_TAB); }, 30000));
    QCOMPARE(program.dialog_windows().size(), 1);

    // Exit ends the program with status 0; the open dialog is dropped unsaved.
    QVERIFY(choose_from_tray(program, TrayEntry::exit));
    QCOMPARE(program.wait_for_exit(30000), 0);
    QCOMPARE(dir.read_settings(), settings);
    QCOMPARE(program.process().readAllStandardOutput(), QByteArray());
}

void TestSettingsDialogEndToEnd::edit_shows_on_the_overlay_before_save_writes_it()
{
    TempSettingsDir dir;
    UserProgram program(dir);
    QVERIFY(program.start());
    QVERIFY(wait_until([&] { return program.overlay_windows().size() == 1; }, 30000));
    AccessibilityTree tree;
    QVERIFY(tree.connected());
    QVERIFY(wait_until([&] { return overlay_text(tree, program).startsWith(QStringLiteral("日本\n")); }, 30000));
    QVERIFY(!overlay_text(tree, program).contains(QStringLiteral("都市2")));
    QVERIFY(wait_until([&] { return QFileInfo(dir.settings_file()).size() > 0; }, 20000));
    const QByteArray before = dir.read_settings();
    const QRect work = x11_work_area();
    const int one_clock_height = x11_geometry(program.overlay_windows().value(0)).height();

    QVERIFY(choose_from_tray(program, TrayEntry::appearance));
    QVERIFY(wait_until([&] { return dialog_tab_shown(tree, program, DISPLAY_TAB); }, 30000));
    const QList<quint64> dialogs = program.dialog_windows();
    QCOMPARE(dialogs.size(), 1);

    // The dialog carries the program's icon: from the install's data folder when packaged (the
    // .ico's four sizes), else the one compiled in (256 pixels), since the test starts the
    // development build in a folder without data files.
    const QList<QSize> icon = x11_icon_sizes(dialogs.first());
    const QList<QSize> expected = UserProgram::packaged()
                                      ? QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(256, 256)}
                                      : QList<QSize>{QSize(256, 256)};
    QCOMPARE(icon, expected);

    // A second clock ("都市2", the next city) shows on the overlay at once, which grows upwards
    // from its corner; the file is not touched yet.
    QVERIFY(click_control(tree, program, QStringLiteral("push button"), QStringLiteral("➕ 時計を追加する")));
    QString text;
    QVERIFY2(
        wait_until([&] { return (text = overlay_text(tree, program)).contains(QStringLiteral("\n都市2\n")); }, 30000),
        qPrintable(text));
    // The edit may re-create the overlay (the display choice "primary" becomes the display's key),
    // so the panel is looked up again.
    QRect panel;
    QVERIFY(wait_until(
        [&] {
            const QList<quint64> overlays = program.overlay_windows();
            panel = overlays.size() == 1 ? x11_geometry(overlays.first()) : QRect();
            return panel.height() > one_clock_height && panel.bottom() == work.bottom() - 20;
        },
        20000));
    QCOMPARE(panel.right(), work.right() - 20);
    QCOMPARE(dir.read_settings(), before);

    // Autostart ticked on the general tab, then Save.
    QVERIFY(click_control(tree, program, QStringLiteral("page tab"), GENERAL_TAB));
    QVERIFY(wait_until([&] { return dialog_tab_shown(tree, program, GENERAL_TAB); }, 30000));
    QVERIFY(click_control(tree, program, QStringLiteral("check box"), QStringLiteral("PC起動時に自動で起動する")));
    QVERIFY(click_control(tree, program, QStringLiteral("push button"), QStringLiteral("設定を保存して閉じる (Save)")));
    QVERIFY(wait_until([&] { return program.dialog_windows().isEmpty(); }, 30000));

    const ordered_json saved = stored_settings(dir);
    QVERIFY(saved.is_object());
    QCOMPARE(saved.value("autostart", false), true);
    QCOMPARE(saved["monitors"]["0"]["clocks"].size(), size_t(2));
    qInfo("display choice saved: %s", saved.value("monitor", ordered_json()).dump().c_str());
    QVERIFY(overlay_text(tree, program).contains(QStringLiteral("\n都市2\n")));

    // Only the packaged program registers itself to start at logon.
    QFile entry(program.autostart_entry_path());
    QCOMPARE(entry.exists(), UserProgram::packaged());
    if (UserProgram::packaged()) {
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray contents = entry.readAll();
        QVERIFY2(contents.contains("\nExec=\"" + UserProgram::binary().toUtf8() + "\"\n"), contents.constData());
    }

    QVERIFY(choose_from_tray(program, TrayEntry::exit));
    QCOMPARE(program.wait_for_exit(30000), 0);
    QVERIFY(stored_settings(dir) == saved);
}

QTEST_MAIN(TestSettingsDialogEndToEnd)
#include "tst_e2e_settings_dialog.moc"
