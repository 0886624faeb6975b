#include "settings/json_format.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "support/dialog_parts.h"
#include "support/fake_settings_host.h"
#include "support/heap_in_use.h"
#include "support/json_text.h"
#include "support/monitor_settings.h"
#include "ui/clock_row.h"
#include "ui/general_tab.h"
#include "ui/maker_links.h"
#include "ui/monitor_config_widget.h"
#include "ui/settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using nlohmann::ordered_json;

namespace {

int screen_count()
{
    return static_cast<int>(QGuiApplication::screens().size());
}

QStringList combo_texts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// Live settings as the manager holds them after a load, with a stored display record, a record
// of a display that is not connected, announcements and read marks.
AppSettings live_settings()
{
    AppSettings s = DEFAULT_SETTINGS;
    s["client_id"] = "abc";
    s["monitor"] = "0";
    s["hover_bg_opacity"] = 30;
    s["monitors"]["0"] = defaults_with({{"font_size", 40}});
    s["monitors"]["7"] = defaults_with({{"font_size", 70}});
    s["announcements"] = ordered_json::array({ordered_json{{"id", 7}, {"message", "hello"}}});
    s["read_announcements"] = ordered_json::array({"7"});
    s["last_announcement_check"] = "2026-01-02";
    s["future_key"] = "kept";
    return s;
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void frame();
    void opens_on_tab_data();
    void opens_on_tab();
    void display_lists();
    void display_choice_saved_data();
    void display_choice_saved();
    void building_previews_nothing_first_edit_previews_once();
    void monitors_of_another_kind_are_replaced();
    void sliders_preview_every_step();
    void panel_edit_previews_its_record();
    void switching_page_previews_nothing();
    void reset_previews_once_data();
    void reset_previews_once();
    void save_writes_the_file_and_accepts();
    void failed_save_keeps_the_dialog_open();
    void escape_rejects_and_writes_nothing();
    void enter_in_a_field_does_nothing();
    void closed_dialogs_leave_the_heap_as_it_was();
};

void TestSettingsDialog::frame()
{
    FakeSettingsHost host;
    SettingsDialog dialog(host, live_settings());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Veltrino - 設定"));
    QCOMPARE(dialog.size(), QSize(530, 750));
    QCOMPARE(tab_widget(dialog)->count(), 2);
    QCOMPARE(tab_widget(dialog)->tabText(0), QStringLiteral("⚙️ 全体設定"));
    QCOMPARE(tab_widget(dialog)->tabText(1), QStringLiteral("🎨 表示・外観 (画面別)"));
    QCOMPARE(reset_button(dialog)->text(), QStringLiteral("デフォルトに戻す"));
    QCOMPARE(save_button(dialog)->text(), QStringLiteral("設定を保存して閉じる (Save)"));
    QCOMPARE(dialog.general_tab()->announcement_layout->contentsMargins(), QMargins(0, 5, 0, 0));
    // The box of the one stored announcement, drawn before the one automatic fetch.
    QCOMPARE(dialog.general_tab()->announcement_layout->count(), 1);
    QCOMPARE(host.adopted, 1);
    QCOMPARE(host.fetches, 1);

    // The working copy is the live settings with their announcements; the panels' records are
    // in it once an edit has read them back.
    QCOMPARE(dumped(dialog.working_copy()), dumped(live_settings()));
    QCOMPARE(dialog.general_tab()->h_bg_opacity_lbl->text(), QStringLiteral("30%"));
    QCOMPARE(dialog.general_tab()->h_text_opacity_lbl->text(), QStringLiteral("50%"));
    QCOMPARE(dialog.display_panels().first()->font_size_spin->value(), 40);

    // The link line shows the links the build was configured with; the default build has none,
    // and no line.
    const QString link_line = link_line_html(configured_maker_links());
    int shown = 0;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&dialog) || !label->text().contains(QStringLiteral("公式HP")))
            continue;
        ++shown;
        QCOMPARE(label->text(), link_line);
        QVERIFY(label->openExternalLinks());
        QCOMPARE(label->alignment(), Qt::AlignCenter);
    }
    QCOMPARE(shown, link_line.contains(QStringLiteral("公式HP")) ? 1 : 0);
}

void TestSettingsDialog::opens_on_tab_data()
{
    QTest::addColumn<int>("target_tab");
    QTest::addColumn<int>("shown");
    QTest::newRow("general") << 0 << 0;
    QTest::newRow("displays") << 1 << 1;
    QTest::newRow("no such tab") << 5 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void TestSettingsDialog::opens_on_tab()
{
    QFETCH(int, target_tab);
    QFETCH(int, shown);
    FakeSettingsHost host;
    AppSettings settings = live_settings();
    settings["monitor"] = std::to_string(screen_count() - 1);
    SettingsDialog dialog(host, settings, target_tab);
    QCOMPARE(dialog.current_tab(), shown);
    // The display tab starts on the first screen, whichever display is chosen.
    QCOMPARE(display_combo(dialog)->currentIndex(), 0);
    QCOMPARE(display_pages(dialog)->currentIndex(), 0);
    QCOMPARE(host.previews.size(), 0);
}

void TestSettingsDialog::display_lists()
{
    FakeSettingsHost host;
    SettingsDialog dialog(host, live_settings());
    const int n = screen_count();
    const QStringList choices = combo_texts(dialog.general_tab()->monitor_combo);
    QCOMPARE(choices.size(), n + 1);
    QCOMPARE(choices.first(), QStringLiteral("すべてのディスプレイに同時表示"));
    QCOMPARE(choices[1], QStringLiteral("ディスプレイ 1: 内部ディスプレイ (メイン)"));
    QCOMPARE(dialog.general_tab()->monitor_combo->currentIndex(), 1); // stored "0"
    QCOMPARE(display_combo(dialog)->count(), n);
    QCOMPARE(display_combo(dialog)->itemText(0), QStringLiteral("📺 編集する画面: ディスプレイ 1 (内部ディスプレイ)"));
    QCOMPARE(display_pages(dialog)->count(), n);
    QCOMPARE(dialog.display_panels().size(), n);
    if (n == 2) {
        // The offscreen platform's second screen has no model; its name stands in.
        QCOMPARE(choices[2], QStringLiteral("ディスプレイ 2: secondary"));
        QCOMPARE(dialog.display_panels()[1]->font_size_spin->value(), DEFAULT_MONITOR_SETTINGS["font_size"].get<int>());
    }
}

void TestSettingsDialog::display_choice_saved_data()
{
    // The stored choice as JSON text ("" for no key), the entries the user selects in turn
    // (0 all displays, 1 the first screen, which is the primary), whether another control is
    // edited, and the stored choice in the saved file.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<int>>("picks");
    QTest::addColumn<bool>("other_edit");
    QTest::addColumn<QString>("saved");

    const QString primary = R"("primary")";
    const QString all = R"("all")";
    const QString first = R"("0")";
    const QString second = R"("1")"; // past the screen count with one screen
    const QString unplugged = R"("7")";
    const struct
    {
        const char* name;
        QString stored;
    } stored_values[] = {
        {"primary", primary},
        {"0", first},
        {"1", second},
        {"all", all},
        {"missing", QString()},
        {"unplugged", unplugged},
        {"number", "0"},
    };
    for (const auto& [name, stored] : stored_values) {
        QTest::addRow("%s, no edit", name) << stored << QList<int>{} << false << stored;
        QTest::addRow("%s, another edit", name) << stored << QList<int>{} << true << stored;
    }
    // A pick writes the entry's data; picking the shown entry again leaves the stored value.
    QTest::newRow("primary, pick all") << primary << QList<int>{0} << true << all;
    QTest::newRow("primary, pick all and back") << primary << QList<int>{0, 1} << true << primary;
    QTest::newRow("0, pick all") << first << QList<int>{0} << false << all;
    QTest::newRow("all, pick the first display") << all << QList<int>{1} << true << first;
    QTest::newRow("missing, pick all") << QString() << QList<int>{0} << false << all;
    QTest::newRow("missing, pick all and back") << QString() << QList<int>{0, 1} << false << QString();
    // An unplugged display shows the primary display's entry, where the overlay is; another pick
    // writes that pick.
    QTest::newRow("unplugged, pick all") << unplugged << QList<int>{0} << true << all;
    QTest::newRow("unplugged, pick all and back") << unplugged << QList<int>{0, 1} << false << unplugged;
}

void TestSettingsDialog::display_choice_saved()
{
    QFETCH(QString, stored);
    QFETCH(QList<int>, picks);
    QFETCH(bool, other_edit);
    QFETCH(QString, saved);
    QTemporaryDir dir;
    FakeSettingsHost host;
    host.path = dir.filePath("clock_settings.json");
    AppSettings settings = live_settings();
    if (stored.isEmpty())
        settings.erase("monitor");
    else
        settings["monitor"] = ordered_json::parse(stored.toStdString());
    SettingsDialog dialog(host, settings);

    for (const int pick : std::as_const(picks))
        dialog.general_tab()->monitor_combo->setCurrentIndex(pick);
    if (other_edit)
        dialog.general_tab()->hover_check->click();
    QCOMPARE(host.previews.size(), picks.size() + (other_edit ? 1 : 0));
    save_button(dialog)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const ordered_json file = ordered_json::parse(read_file(host.path).toStdString());
    QCOMPARE(file.contains("monitor") ? dumped(file["monitor"]) : QString(), saved);
    if (!host.previews.isEmpty()) {
        const AppSettings& preview = host.previews.last();
        QCOMPARE(preview.contains("monitor") ? dumped(preview["monitor"]) : QString(), saved);
    }
}

void TestSettingsDialog::building_previews_nothing_first_edit_previews_once()
{
    FakeSettingsHost host;
    AppSettings settings = live_settings();
    settings["monitor"] = "primary";
    SettingsDialog dialog(host, settings);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(host.previews.size(), 0);

    dialog.general_tab()->hover_check->click();
    QCOMPARE(host.previews.size(), 1);
    const AppSettings& preview = host.previews.last();
    QCOMPARE(dumped(preview["hover_fade"]), QStringLiteral("true"));
    // An edit elsewhere keeps the stored choice, so the overlay goes on following the primary.
    QCOMPARE(dumped(preview["monitor"]), QStringLiteral(R"("primary")"));
    // Every panel's complete record goes along; records of other displays stay as they were.
    QCOMPARE(dumped(preview["monitors"]["0"]), dumped(dialog.display_panels().first()->get_current_settings()));
    QCOMPARE(dumped(preview["monitors"]["7"]), dumped(settings["monitors"]["7"]));
    QCOMPARE(dumped(preview["future_key"]), QStringLiteral(R"("kept")"));
    QCOMPARE(dumped(preview), dumped(dialog.working_copy()));

    for (QCheckBox* check : {dialog.general_tab()->autostart_check, dialog.general_tab()->stay_on_top_check})
        check->click();
    dialog.general_tab()->monitor_combo->setCurrentIndex(0);
    QCOMPARE(host.previews.size(), 4);
    QCOMPARE(dumped(host.previews.last()["autostart"]), QStringLiteral("true"));
    QCOMPARE(dumped(host.previews.last()["monitor"]), QStringLiteral(R"("all")"));
    // Toggling autostart previews, but only Save registers.
    QVERIFY(host.autostart_calls.isEmpty());
}

void TestSettingsDialog::monitors_of_another_kind_are_replaced()
{
    // A hand-edited file can hold anything there; writing a panel's record into it must not throw.
    FakeSettingsHost host;
    AppSettings settings = live_settings();
    settings["monitors"] = "broken";
    SettingsDialog dialog(host, settings);
    QCOMPARE(dialog.display_panels().first()->font_size_spin->value(),
             DEFAULT_MONITOR_SETTINGS["font_size"].get<int>());
    dialog.display_panels().first()->font_size_spin->setValue(33);
    QCOMPARE(host.previews.size(), 1);
    QCOMPARE(dumped(host.previews.last()["monitors"]["0"]["font_size"]), QStringLiteral("33"));
}

void TestSettingsDialog::sliders_preview_every_step()
{
    FakeSettingsHost host;
    SettingsDialog dialog(host, live_settings());
    QSlider* slider = dialog.general_tab()->h_text_opacity_slider;
    for (int step = 1; step <= 3; ++step) {
        slider->triggerAction(QSlider::SliderSingleStepAdd);
        QCOMPARE(dialog.general_tab()->h_text_opacity_lbl->text(), QStringLiteral("%1%").arg(50 + step));
        QCOMPARE(host.previews.size(), step);
        QCOMPARE(dumped(host.previews.last()["hover_text_opacity"]), QString::number(50 + step));
    }
}

void TestSettingsDialog::panel_edit_previews_its_record()
{
    FakeSettingsHost host;
    SettingsDialog dialog(host, live_settings(), 1);
    MonitorConfigWidget* panel = dialog.display_panels().last();
    panel->font_size_spin->setValue(99);
    QCOMPARE(host.previews.size(), 1);
    const std::string key = std::to_string(screen_count() - 1);
    QCOMPARE(dumped(host.previews.last()["monitors"][key]["font_size"]), QStringLiteral("99"));
    panel->add_clock_btn->click();
    QCOMPARE(host.previews.size(), 2);
    QCOMPARE(host.previews.last()["monitors"][key]["clocks"].size(), 2u);
}

void TestSettingsDialog::switching_page_previews_nothing()
{
    if (screen_count() < 2)
        QSKIP("needs two screens (tst_settings_dialog_two_screens)");
    FakeSettingsHost host;
    SettingsDialog dialog(host, live_settings(), 1);
    display_combo(dialog)->setCurrentIndex(1);
    QCOMPARE(display_pages(dialog)->currentIndex(), 1);
    QCOMPARE(display_pages(dialog)->currentWidget(), dialog.display_panels()[1]);
    QCOMPARE(host.previews.size(), 0);
}

void TestSettingsDialog::reset_previews_once_data()
{
    QTest::addColumn<bool>("edited");
    QTest::newRow("after edits") << true;
    QTest::newRow("defaults already shown") << false;
}

void TestSettingsDialog::reset_previews_once()
{
    QFETCH(bool, edited);
    FakeSettingsHost host;
    AppSettings settings = edited ? live_settings() : DEFAULT_SETTINGS;
    SettingsDialog dialog(host, settings);
    if (edited) {
        dialog.general_tab()->autostart_check->click();
        dialog.display_panels().first()->add_clock_item();
        dialog.display_panels().first()->enable_cd_check->click();
    }
    host.previews.clear();

    reset_button(dialog)->click();
    QCOMPARE(host.previews.size(), 1);
    const AppSettings& preview = host.previews.last();
    QCOMPARE(dumped(preview), dumped(dialog.working_copy()));

    // The general settings are the defaults, the display choice the primary one.
    for (const auto& [key, value] : DEFAULT_SETTINGS.items()) {
        if (key == "monitors" || key == "announcements" || key == "read_announcements"
            || key == "last_announcement_check")
            continue;
        QVERIFY2(preview[key] == value, key.c_str());
    }
    QCOMPARE(dumped(preview["client_id"]), QStringLiteral(R"("")"));
    QVERIFY(!preview.contains("future_key"));
    // Ten default display records and no others; the panels show the defaults.
    const ordered_json& monitors = preview["monitors"];
    QCOMPARE(monitors.size(), 10u);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(unordered(monitors[std::to_string(i)]), unordered(DEFAULT_MONITOR_SETTINGS));
    for (const MonitorConfigWidget* panel : dialog.display_panels())
        QCOMPARE(panel->clock_widgets.size(), 1);
    // The announcements, their read marks and the last check are kept.
    for (const char* key : {"announcements", "read_announcements", "last_announcement_check"})
        QCOMPARE(dumped(preview[key]), dumped(settings[key]));
    QVERIFY(!dialog.general_tab()->autostart_check->isChecked());
    QVERIFY(dialog.general_tab()->stay_on_top_check->isChecked());
    QCOMPARE(dialog.general_tab()->h_bg_opacity_lbl->text(), QStringLiteral("10%"));
    QCOMPARE(dialog.general_tab()->h_text_opacity_lbl->text(), QStringLiteral("50%"));
    QCOMPARE(dialog.general_tab()->monitor_combo->currentIndex(), 1);
}

void TestSettingsDialog::save_writes_the_file_and_accepts()
{
    QTemporaryDir dir;
    FakeSettingsHost host;
    host.path = dir.filePath("clock_settings.json");
    SettingsDialog dialog(host, live_settings());
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.general_tab()->autostart_check->click();
    dialog.display_panels().first()->sep_edit->setText(QStringLiteral("=="));

    save_button(dialog)->click();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(host.autostart_calls, QList<bool>{true});
    // The file holds exactly the dialog's final working copy.
    QCOMPARE(read_file(host.path), QByteArray::fromStdString(format_settings_json(dialog.working_copy().json())));
    const AppSettings reloaded = load_settings(host.path);
    QCOMPARE(dumped(reloaded), dumped(dialog.working_copy()));
    QCOMPARE(dumped(reloaded["monitors"]["0"]["separator"]), QStringLiteral(R"("==")"));
}

void TestSettingsDialog::failed_save_keeps_the_dialog_open()
{
    // The file exists, but its name leaves no room for the temporary file beside it, so the
    // replacement cannot even start; this holds for root too, which no permission stops.
    QTemporaryDir dir;
    FakeSettingsHost host;
    host.path = dir.filePath(QString(250, QLatin1Char('s')));
    const QByteArray before = R"({"monitor": "0"})";
    {
        QFile file(host.path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    SettingsDialog dialog(host, live_settings());
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.general_tab()->hover_check->click();
    const int previews = static_cast<int>(host.previews.size());

    save_button(dialog)->click();
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(read_file(host.path), before);
    QVERIFY(host.autostart_calls.isEmpty());
    QCOMPARE(host.previews.size(), previews); // the preview stays as it is
    auto* box = dialog.findChild<QMessageBox*>();
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QVERIFY2(box->informativeText().contains(host.path), qPrintable(box->informativeText()));
    box->accept();

    // A retry that can write succeeds.
    host.path = dir.filePath("clock_settings.json");
    save_button(dialog)->click();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestSettingsDialog::escape_rejects_and_writes_nothing()
{
    QTemporaryDir dir;
    FakeSettingsHost host;
    host.path = dir.filePath("clock_settings.json");
    SettingsDialog dialog(host, live_settings());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.general_tab()->autostart_check->click();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(host.path));
    QVERIFY(host.autostart_calls.isEmpty());
}

// Enter used to press the first button of the dialog, the reset.
void TestSettingsDialog::enter_in_a_field_does_nothing()
{
    FakeSettingsHost host;
    SettingsDialog dialog(host, live_settings(), 1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    MonitorConfigWidget* panel = dialog.display_panels().first();
    QLineEdit* label = panel->clock_widgets.first()->label_edit;
    label->setFocus();
    QTest::keyClick(label, Qt::Key_Return);
    QTest::keyClick(label, Qt::Key_Enter);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(host.previews.size(), 0);
    QCOMPARE(panel->clock_widgets.size(), 1);
    QVERIFY(dialog.isVisible());
}

// At most 16 KiB an opening may stay. Measured over these 10 openings: 22-65 KB more with
// AddressSanitizer, 64-116 KB without. Before, each opening left about 130 KiB: the display
// tab's button pictures, filed in Qt's pixmap cache under palettes no later dialog has, and
// 14-20 KiB of style-sheet cache entries for its spin boxes and combo boxes, kept while any
// widget with a style sheet lives, as a clock panel's label does.
void TestSettingsDialog::closed_dialogs_leave_the_heap_as_it_was()
{
    if (!heap_in_use())
        QSKIP("the allocator does not count its live blocks here");
    QLabel panel_label(QStringLiteral("12:00"));
    panel_label.setStyleSheet(QStringLiteral("QLabel { background-color: transparent; padding: 4px; }"));
    panel_label.show();
    FakeSettingsHost host;
    const auto open_and_close = [&host] {
        auto* dialog = new SettingsDialog(host, live_settings());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->show_tab(1);
        QCoreApplication::processEvents();
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    for (int i = 0; i < 5; ++i)
        open_and_close();
    const std::size_t before = *heap_in_use();
    constexpr int OPENINGS = 10;
    for (int i = 0; i < OPENINGS; ++i)
        open_and_close();
    const std::size_t after = *heap_in_use();
    const qint64 growth = static_cast<qint64>(after) - static_cast<qint64>(before);
    QVERIFY2(growth <= OPENINGS * 16 * 1024,
             qPrintable(QStringLiteral("%1 bytes more after %2 openings").arg(growth).arg(OPENINGS)));
}

QTEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
