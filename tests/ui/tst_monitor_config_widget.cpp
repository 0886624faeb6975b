/*
 * Drives MonitorConfigWidget with real clicks, keystrokes and setter calls, then checks what its
 * controls show, what get_current_settings() reads back from them and how often changed is
 * emitted. A test builds its own panel from the defaults or from an altered record, so the tests
 * share no state. A spy is attached after the setup whose signals must not count, or cleared at
 * that point. Colour tests must queue an answer with answer_color_dialog() before the click,
 * because the click does not return until the modal dialog is closed. Removed rows are counted
 * only after flush_deletions().
 */
#include "support/json_text.h"
#include "support/monitor_settings.h"
#include "ui/alert_row.h"
#include "ui/clock_row.h"
#include "ui/collapsible_box.h"
#include "ui/color_button.h"
#include "ui/color_choice.h"
#include "ui/custom_interval_widget.h"
#include "ui/custom_offset_widget.h"
#include "ui/monitor_config_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>

using nlohmann::ordered_json;

namespace {

// Reads the text in the rows' line edits, in list order. It does not go through
// get_current_settings(), which trims labels, so a test sees exactly what a user would see.
QStringList labels_of(const MonitorConfigWidget& panel)
{
    QStringList labels;
    for (const ClockRow* row : panel.clock_widgets)
        labels.append(row->label_edit->text());
    return labels;
}

// Opens every section with a click on its title, as a user would.
void expand_all(MonitorConfigWidget& panel)
{
    // findChildren() searches the whole widget tree, so boxes nested at any depth are clicked too.
    for (CollapsibleBox* box : panel.findChildren<CollapsibleBox*>())
        QTest::mouseClick(box->toggle_button, Qt::LeftButton);
    // Lay the grown panel out before the next click lands on it.
    QCoreApplication::processEvents();
}

// A check box takes clicks on its box and text only, not on the width a layout stretched it to.
void click_check(QCheckBox* check)
{
    // Without a position the click would go to the middle of the widget, which can lie past the
    // end of the text. Five pixels from the left edge, at half height, lands on the box itself.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
}

// Runs the deletions that deleteLater() has queued. They normally wait for control to return to
// the event loop, which does not happen inside a test function, so findChildren() would still
// count the removed rows.
void flush_deletions()
{
    // The null receiver means the pending deletions of all objects are handled, not those of one
    // widget.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the colour dialog was opened with, once it has been answered.
struct ColorDialogSeen
{
    // Stays false if no colour dialog was active when the timer fired, which tells a dead button
    // apart from a cancelled dialog.
    bool opened = false;
    // The colour the dialog started at, taken before any choice is applied to it.
    QColor initial;
    QWidget* parent = nullptr;
};

// Answers the next modal colour dialog: picks `choice`, or cancels when there is none.
void answer_color_dialog(ColorDialogSeen& seen, std::optional<QColor> choice)
{
    // A zero timer fires on the next pass of an event loop. The test queues it first and then
    // clicks; the dialog's own nested loop runs the timer while the click is still waiting. `seen`
    // is captured by reference and must outlive that moment, while `choice` is copied.
    QTimer::singleShot(0, [&seen, choice] {
        // The cast also gives null when there is no modal widget or it is of another kind; `seen`
        // is then left untouched.
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Recorded before setCurrentColor() below, which would otherwise overwrite the starting
        // colour. All three fields are replaced, so one object can serve several dialogs in a row.
        seen = {true, dialog->currentColor(), dialog->parentWidget()};
        if (choice) {
            dialog->setCurrentColor(*choice);
            dialog->accept();
        } else {
            // Closes the dialog the way its Cancel button does, so the caller gets no colour.
            dialog->reject();
        }
    });
}

// Every key set to something other than its default, in another order than the panel's.
MonitorSettings edited_record()
{
    // Several values are ones the panel cannot keep: margin_x and ical_interval are above their
    // ranges, the second clock has an unknown zone and no label, the first label has spaces around
    // it, countdown_position is neither of the two choices, and the last threshold is 0. The feed
    // address stands only in the list under ical_urls, behind a blank entry. round_trip() spells
    // out what becomes of these.
    return ordered_json{
        {"unknown_key", "kept out"},
        {"countdown_alerts",
         ordered_json::array({ordered_json{{"threshold_sec", 3600}, {"color", "#111111"}, {"bold", true}},
                              ordered_json{{"threshold_sec", 5400}, {"color", "#222222"}, {"bold", false}},
                              ordered_json{{"threshold_sec", 90}, {"color", "#333333"}, {"bold", false}},
                              ordered_json{{"threshold_sec", 10}, {"color", "#444444"}, {"bold", true}},
                              ordered_json{{"threshold_sec", 0}, {"color", "#555555"}, {"bold", false}}})},
        {"clocks",
         ordered_json::array(
             {ordered_json{{"label", " 東京 "}, {"timezone", "Asia/Tokyo"}, {"offset_hours", 0}, {"show_date", false}},
              ordered_json{{"timezone", "Mars/Olympus"}},
              ordered_json{{"label", "X"}, {"timezone", "custom"}, {"offset_hours", -5}, {"show_date", true}}})},
        {"show_seconds", false},
        {"use_24hour", false},
        {"line_break", false},
        {"swap_date_time", true},
        {"separator", " ** "},
        {"date_format", "DD/MM/YYYY"},
        {"day_format", "en_long"},
        {"position", "top-left"},
        {"text_alignment", "right"},
        {"margin_x", 7000},
        {"margin_y", 33},
        {"font_size", 40},
        {"font_bold", false},
        {"text_color", "#FFFFFF"},
        {"bg_color", "#123abc"},
        {"bg_opacity", 0},
        {"padding", 4},
        {"border_radius", 3},
        {"enable_countdown", true},
        {"ical_url", ""},
        {"ical_urls", ordered_json::array({"  ", "https://example.com/a.ics"})},
        {"ical_interval", 90},
        {"countdown_position", "middle"},
        {"countdown_max_items", 7},
        {"countdown_font_size", 20},
        {"countdown_default_color", "#abcdef"},
        {"countdown_default_bold", true},
        {"countdown_fmt", " {schedule} "},
        {"inprogress_fmt", "now {schedule}"},
        {"inprogress_color", "#fedcba"},
        {"inprogress_bold", true},
    };
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it runs before the slot of the same name without the suffix and fills the table of rows that the
// test is then repeated for.
class TestMonitorConfigWidget : public QObject
{
    Q_OBJECT

private slots:
    void round_trip();
    void loading_emits_nothing();
    void missing_clocks_show_one_row_data();
    void missing_clocks_show_one_row();
    void alerts_of_a_record_and_of_the_defaults();
    void keystrokes_emit_once_each_data();
    void keystrokes_emit_once_each();
    void controls_emit_once_each_data();
    void controls_emit_once_each();
    void add_and_remove_clocks_keep_typed_labels();
    void offset_stepper_only_for_custom_zone();
    void more_than_five_clocks_from_a_file();
    void alert_rows();
    void color_choice_keeps_other_edits();
    void chosen_colors_stay_through_a_reload();
    void cancelled_color_changes_nothing();
    void countdown_and_alert_colors();
    void face_text_color_data();
    void face_text_color();
    void unknown_date_format_keeps_first_choice();
};

// Loads the awkward record once, checks how the controls show the values that had to give way,
// then compares the complete read-back. The expected record starts as a copy of the input and
// lists just the differences, so an unintended change to any other key fails the comparison.
void TestMonitorConfigWidget::round_trip()
{
    MonitorConfigWidget panel(edited_record());

    // What the controls show.
    QCOMPARE(panel.url_edit->text(), QStringLiteral("https://example.com/a.ics"));
    // The stored 90 is above the stepper's upper limit and is held at 60.
    QCOMPARE(panel.interval_widget->lbl->text(), QStringLiteral("60 分"));
    // Anything but "top" is shown as the lower position, so "middle" ends up here and is read back
    // as "bottom".
    QCOMPARE(panel.cd_pos_combo->currentText(), QStringLiteral("時計の下"));
    // 7000 is held at the spin box's maximum of 5000.
    QCOMPARE(panel.margin_x->value(), 5000);
    QCOMPARE(panel.opacity_lbl->text(), QStringLiteral("0%"));
    // An entry without a label is named by its place in the list, counted from 1, so the entry at
    // index 1 gets the number 2.
    QCOMPARE(panel.clock_widgets[1]->label_edit->text(), QStringLiteral("時計2"));
    // Mars/Olympus is not among the zones on offer, so the row falls back to the PC's local time.
    QCOMPARE(panel.clock_widgets[1]->tz_combo->currentText(), QStringLiteral("PCのローカル時刻 (標準)"));
    QStringList alerts;
    for (const AlertRow* row : panel.alert_widgets)
        alerts.append(QStringLiteral("%1 %2").arg(row->val->value()).arg(row->unit->currentText()));
    // A threshold is shown in the largest unit that divides it evenly. 3600 is 1 hour; 5400 is 1.5
    // hours, so it becomes 90 minutes; 90 is 1.5 minutes, so it stays 90 seconds. 0 divides by an
    // hour, and the spin box's minimum of 1 then turns it into 1 hour.
    QCOMPARE(alerts, (QStringList{"1 時間前", "90 分前", "90 秒前", "10 秒前", "1 時間前"}));

    // What the read-back changes of the record: everything else comes back as it was.
    ordered_json expected = edited_record();
    // Keys the panel has no control for are not written back.
    expected.erase("unknown_key");
    // The older list is dropped as well; its first entry that is not blank moves to ical_url
    // below.
    expected.erase("ical_urls");
    // Spaces around a label are trimmed on reading back, not on loading.
    expected["clocks"][0]["label"] = "東京";
    // The entry had a single key and comes back with all four, the absent ones filled with their
    // defaults and the unknown zone replaced by "local".
    expected["clocks"][1] = {{"label", "時計2"}, {"timezone", "local"}, {"offset_hours", 0}, {"show_date", true}};
    expected["margin_x"] = 5000;
    expected["ical_url"] = "https://example.com/a.ics";
    expected["ical_interval"] = 60;
    expected["countdown_position"] = "bottom";
    // Follows from the row showing 1 hour: 1 * 3600 = 3600, where the record had 0.
    expected["countdown_alerts"][4]["threshold_sec"] = 3600;
    const MonitorSettings back = panel.get_current_settings();
    // The input lists its keys in another order than the panel writes them, so the comparison must
    // leave key order aside. The order is checked separately below.
    QCOMPARE(unordered(back), unordered(expected));
    // The 34 keys of the input, less unknown_key and ical_urls.
    QCOMPARE(back.size(), 32u);
    // ordered_json iterates in insertion order, so the first and last keys show that the panel
    // writes its own order: countdown_alerts stood second in the input and comes last here.
    QCOMPARE(back.begin().key(), std::string("clocks"));
    QCOMPARE((--back.end()).key(), std::string("countdown_alerts"));
    // The panel's record is its own copy, not what it was given.
    QVERIFY(panel.settings.contains("unknown_key"));
}

// Filling controls from code fires their own change signals, and none of these may reach the
// outside as changed. A listener that saves on changed would otherwise write a record back merely
// because it was shown.
void TestMonitorConfigWidget::loading_emits_nothing()
{
    // Starting from the edited record makes the second load really change the controls; loading
    // the same values twice would trigger few signals and prove little.
    MonitorConfigWidget panel(edited_record());
    // Attached after construction, so it covers the reload alone.
    QSignalSpy spy(&panel, &MonitorConfigWidget::changed);
    panel.load_record(DEFAULT_MONITOR_SETTINGS);
    QCOMPARE(spy.count(), 0);
    const MonitorSettings back = panel.get_current_settings();
    // Comparing key by key names the offending key in the failure message.
    for (const auto& [key, value] : DEFAULT_MONITOR_SETTINGS.items())
        QVERIFY2(back[key] == value, key.c_str());
    // The row counts go from three clocks to one and from five alerts to three, so both lists are
    // rebuilt rather than added to.
    QCOMPARE(panel.clock_widgets.size(), 1);
    QCOMPARE(panel.alert_widgets.size(), 3);
    QCOMPARE(panel.opacity_lbl->text(), QStringLiteral("50%"));
    // Must come before the two counts below, since rows waiting for deletion are still children of
    // the panel.
    flush_deletions();
    // Rows of the previous load are gone, not hidden.
    QCOMPARE(panel.findChildren<ClockRow*>().size(), 1);
    QCOMPARE(panel.findChildren<AlertRow*>().size(), 3);
    // Refilling the controls from the panel's own record has to be just as silent as loading a new
    // one.
    panel.update_ui_from_settings();
    QCOMPARE(spy.count(), 0);
}

// A record without the clocks key and one with an empty list must lead to the same single row.
void TestMonitorConfigWidget::missing_clocks_show_one_row_data()
{
    QTest::addColumn<QString>("clocks"); // JSON, or empty for a missing key
    QTest::newRow("missing") << "";
    QTest::newRow("empty") << "[]";
}

void TestMonitorConfigWidget::missing_clocks_show_one_row()
{
    QFETCH(QString, clocks);
    // Starts with the key absent; the row that carries JSON puts it back with that value.
    MonitorSettings record = defaults_without("clocks");
    if (!clocks.isEmpty())
        record["clocks"] = ordered_json::parse(clocks.toStdString());
    MonitorConfigWidget panel(record);
    QCOMPARE(panel.clock_widgets.size(), 1);
    const ClockRow* row = panel.clock_widgets.first();
    // The row is a complete default clock: a label, local time and the date shown.
    QCOMPARE(row->label_edit->text(), QStringLiteral("日本"));
    QCOMPARE(row->tz_combo->currentText(), QStringLiteral("PCのローカル時刻 (標準)"));
    QVERIFY(row->date_check->isChecked());
    // The only clock left cannot be removed, so the list never falls to zero through the button.
    QVERIFY(!row->del_btn->isEnabled());
}

// Alerts differ from clocks here: a missing list means no alerts, and no row is made up for it.
// The three default alerts come from the default record itself, not from a fallback in the panel.
void TestMonitorConfigWidget::alerts_of_a_record_and_of_the_defaults()
{
    MonitorConfigWidget without(defaults_without("countdown_alerts"));
    QCOMPARE(without.alert_widgets.size(), 0);
    // The key is still written, as an empty list, though the input lacked it.
    QCOMPARE(dumped(without.get_current_settings()["countdown_alerts"]), QStringLiteral("[]"));

    MonitorConfigWidget defaults(DEFAULT_MONITOR_SETTINGS);
    QCOMPARE(defaults.alert_widgets.size(), 3);
    QCOMPARE(dumped(defaults.get_current_settings()["countdown_alerts"]),
             dumped(DEFAULT_MONITOR_SETTINGS["countdown_alerts"]));
}

// The names are looked up in a map inside the test, so a new entry here needs a matching entry
// there.
void TestMonitorConfigWidget::keystrokes_emit_once_each_data()
{
    QTest::addColumn<QString>("field");
    for (const char* field : {"url_edit", "cd_fmt_edit", "ip_fmt_edit", "sep_edit", "clock label"})
        QTest::newRow(field) << field;
}

// The panel reports text edits while they are typed, one signal per character, and does not wait
// for Enter or a loss of focus.
void TestMonitorConfigWidget::keystrokes_emit_once_each()
{
    QFETCH(QString, field);
    MonitorConfigWidget panel(DEFAULT_MONITOR_SETTINGS);
    const QMap<QString, QLineEdit*> fields{{"url_edit", panel.url_edit},
                                           {"cd_fmt_edit", panel.cd_fmt_edit},
                                           {"ip_fmt_edit", panel.ip_fmt_edit},
                                           {"sep_edit", panel.sep_edit},
                                           {"clock label", panel.clock_widgets.first()->label_edit}};
    QLineEdit* edit = fields.value(field);
    // value() returns a null pointer for a name that is not in the map; this stops the test before
    // it is used.
    QVERIFY(edit);
    // Emptied before the spy exists, so the signal from clearing is not counted.
    edit->clear();
    QSignalSpy spy(&panel, &MonitorConfigWidget::changed);
    QTest::keyClicks(edit, QStringLiteral("abc"));
    // Three characters typed, three signals; the Backspace that follows brings the total to four.
    QCOMPARE(spy.count(), 3);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(edit->text(), QStringLiteral("ab"));
}

// The expected value is compared as JSON text, which is why strings carry their own quotes inside
// the raw literals: top-left is written as "top-left" with the quotes.
void TestMonitorConfigWidget::controls_emit_once_each_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // JSON read back after the edit

    QTest::newRow("checkbox") << "font_bold_check"
                              << "font_bold"
                              << "false";
    QTest::newRow("checkbox in the countdown group") << "enable_cd_check"
                                                     << "enable_countdown"
                                                     << "true";
    QTest::newRow("spin box") << "font_size_spin"
                              << "font_size"
                              << "25";
    QTest::newRow("combo by text") << "pos_combo"
                                   << "position"
                                   << R"("top-left")";
    // The stored value is the item's data, not the text the user sees.
    QTest::newRow("combo by data") << "day_fmt"
                                   << "day_format"
                                   << R"("ja_long")";
    QTest::newRow("countdown position") << "cd_pos_combo"
                                        << "countdown_position"
                                        << R"("top")";
    // One single step up from the default of 50.
    QTest::newRow("slider") << "opacity_slider"
                            << "bg_opacity"
                            << "51";
    QTest::newRow("interval stepper") << "interval_widget"
                                      << "ical_interval"
                                      << "6";
    // A clock has no top-level key of its own, so the complete list is compared. This also shows
    // that the other three fields of the row stay as they were.
    QTest::newRow("clock date") << "date_check"
                                << "clocks"
                                << R"([{"label":"日本","timezone":"local","offset_hours":0,"show_date":false}])";
}

// Performs one edit by name and checks that it causes exactly one signal and lands under the right
// key. A control wired up twice, or one whose handler sets another signalling control, would count
// more than one.
void TestMonitorConfigWidget::controls_emit_once_each()
{
    QFETCH(QString, control);
    QFETCH(QString, key);
    QFETCH(QString, value);

    MonitorConfigWidget panel(DEFAULT_MONITOR_SETTINGS);
    // The clicks need a laid-out panel with its sections open, since a closed section would leave
    // the controls without a usable place on screen.
    panel.show();
    expand_all(panel);
    // Nothing runs while the map is built. The lambdas hold the panel by reference, and the one
    // picked by name is called after the spy is in place.
    const QMap<QString, std::function<void()>> edits{
        {"font_bold_check", [&] { click_check(panel.font_bold_check); }},
        {"enable_cd_check", [&] { click_check(panel.enable_cd_check); }},
        {"font_size_spin", [&] { panel.font_size_spin->stepUp(); }},
        {"pos_combo", [&] { panel.pos_combo->setCurrentIndex(0); }},
        {"day_fmt", [&] { panel.day_fmt->setCurrentIndex(1); }},
        {"cd_pos_combo", [&] { panel.cd_pos_combo->setCurrentIndex(0); }},
        {"opacity_slider", [&] { panel.opacity_slider->triggerAction(QSlider::SliderSingleStepAdd); }},
        {"interval_widget", [&] { QTest::mouseClick(panel.interval_widget->btn_plus, Qt::LeftButton); }},
        {"date_check", [&] { click_check(panel.clock_widgets.first()->date_check); }},
    };
    QVERIFY(edits.contains(control));
    // Created after the sections were opened, so the count starts at zero for the edit itself.
    QSignalSpy spy(&panel, &MonitorConfigWidget::changed);
    edits[control]();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(dumped(panel.get_current_settings()[key.toStdString()]), value);
    // The label next to the slider must follow along without adding a second signal.
    if (control == "opacity_slider")
        QCOMPARE(panel.opacity_lbl->text(), QStringLiteral("51%"));
}

// Adding or removing a row must leave the others alone. If the panel rebuilt its rows from the
// stored record instead, text typed since the load could be lost.
void TestMonitorConfigWidget::add_and_remove_clocks_keep_typed_labels()
{
    MonitorConfigWidget panel(DEFAULT_MONITOR_SETTINGS);
    panel.show();
    QSignalSpy spy(&panel, &MonitorConfigWidget::changed);
    QLineEdit* first = panel.clock_widgets.first()->label_edit;
    first->clear();
    QTest::keyClicks(first, QStringLiteral("Tokyo"));
    // Drops the signals from clearing and typing the label, so the next count belongs to the add
    // button.
    spy.clear();

    QTest::mouseClick(panel.add_clock_btn, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    // The new label takes its number from the row's place: the second row is 都市2. The typed label
    // of the first row survives.
    QCOMPARE(labels_of(panel), (QStringList{"Tokyo", "都市2"}));
    // With two rows the first one may be removed, which it could not be while it stood alone.
    QVERIFY(panel.clock_widgets.first()->del_btn->isEnabled());
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(panel.add_clock_btn, Qt::LeftButton);
    QCOMPARE(labels_of(panel), (QStringList{"Tokyo", "都市2", "都市3", "都市4", "都市5"}));
    // Five is the limit for adding. isHidden() asks about the button's own state and, unlike
    // isVisible(), does not depend on whether its parents are shown.
    QVERIFY(panel.add_clock_btn->isHidden());
    panel.add_clock_item(); // checks the bound itself
    QCOMPARE(panel.clock_widgets.size(), 5);

    // The rows keep list order in the layout, above the add button.
    const int add_at = panel.clock_layout->indexOf(panel.add_clock_btn);
    // The five rows fill the places directly before the button: if the button is at 5, row 0 is at
    // 0 and row 4 at 4.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(panel.clock_layout->indexOf(panel.clock_widgets[i]), add_at - 5 + i);

    spy.clear();
    QLineEdit* third = panel.clock_widgets[2]->label_edit;
    third->setText(QStringLiteral("NY"));
    QTest::mouseClick(panel.clock_widgets[1]->del_btn, Qt::LeftButton);
    // One signal from setText() on the third row and one from the removal.
    QCOMPARE(spy.count(), 2);
    // The remaining rows are not renumbered: 都市4 keeps its name although it is now third. The edit
    // in the row after the removed one is kept too.
    QCOMPARE(labels_of(panel), (QStringList{"Tokyo", "NY", "都市4", "都市5"}));
    QVERIFY(!panel.add_clock_btn->isHidden());

    // Index 0 is a different row each time, because the list closes up after a removal. Three
    // rounds take four rows down to the last.
    for (int i = 0; i < 3; ++i)
        panel.remove_clock_item(0);
    QCOMPARE(labels_of(panel), QStringList{"都市5"});
    QVERIFY(!panel.clock_widgets.first()->del_btn->isEnabled());
    spy.clear();
    // Both calls are refused without a signal: index 0 is the last remaining clock, and index 3 is
    // past the end of the list.
    panel.remove_clock_item(0);
    panel.remove_clock_item(3);
    QCOMPARE(panel.clock_widgets.size(), 1);
    QCOMPARE(spy.count(), 0);
    // Five rows existed at most, and the four removed ones must really be destroyed, not just
    // taken out of the list.
    flush_deletions();
    QCOMPARE(panel.findChildren<ClockRow*>().size(), 1);
}

// The offset applies to the "custom" zone, so its stepper is shown for that zone alone. Choosing
// another zone hides it but does not reset its value.
void TestMonitorConfigWidget::offset_stepper_only_for_custom_zone()
{
    MonitorConfigWidget panel(
        defaults_with({{"clocks", ordered_json::array({ordered_json{{"timezone", "custom"}, {"offset_hours", 9}}})}}));
    // isVisible() is true only when all parents are visible as well, so the panel has to be shown
    // for the checks below to mean anything.
    panel.show();
    ClockRow* row = panel.clock_widgets.first();
    QVERIFY(row->offset_spin->isVisible());
    // Positive offsets carry a plus sign.
    QCOMPARE(row->offset_spin->lbl->text(), QStringLiteral("+9h"));

    QSignalSpy spy(&panel, &MonitorConfigWidget::changed);
    QTest::mouseClick(row->offset_spin->btn_minus, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    // Looks the item up by its stored zone name, so the test does not depend on the list's order
    // or on translated texts.
    row->tz_combo->setCurrentIndex(row->tz_combo->findData(QStringLiteral("Asia/Tokyo")));
    QCOMPARE(spy.count(), 2);
    QVERIFY(!row->offset_spin->isVisible());
    // The hidden stepper's value is still read back.
    const ordered_json clock = panel.get_current_settings()["clocks"][0];
    QCOMPARE(dumped(clock["timezone"]), QStringLiteral(R"("Asia/Tokyo")"));
    // 9 from the record, less the one step down.
    QCOMPARE(dumped(clock["offset_hours"]), QStringLiteral("8"));
    row->tz_combo->setCurrentIndex(row->tz_combo->findData(QStringLiteral("custom")));
    QVERIFY(row->offset_spin->isVisible());
}

// The limit of five stops adding, not loading: a record with seven clocks keeps them all. The add
// button then has to stay hidden until the count is really below five.
void TestMonitorConfigWidget::more_than_five_clocks_from_a_file()
{
    ordered_json clocks = ordered_json::array();
    // The labels are the numbers 0 to 6, which shows at the end which rows were removed.
    for (int i = 0; i < 7; ++i)
        clocks.push_back(ordered_json{{"label", std::to_string(i)}});
    MonitorConfigWidget panel(defaults_with({{"clocks", clocks}}));
    QCOMPARE(panel.clock_widgets.size(), 7);
    QVERIFY(panel.add_clock_btn->isHidden());
    // The direct call is refused just as at exactly five rows, so the check has to cover counts
    // above the limit.
    panel.add_clock_item();
    QCOMPARE(panel.clock_widgets.size(), 7);
    panel.remove_clock_item(0);
    panel.remove_clock_item(0);
    // Seven less two is five, which is still at the limit. The next removal leaves four and brings
    // the button back.
    QVERIFY(panel.add_clock_btn->isHidden());
    panel.remove_clock_item(0);
    QVERIFY(!panel.add_clock_btn->isHidden());
    QCOMPARE(labels_of(panel), (QStringList{"3", "4", "5", "6"}));
}

// Follows alert rows from an empty list through adding, changing the unit and number, and removing
// down to none again.
void TestMonitorConfigWidget::alert_rows()
{
    MonitorConfigWidget panel(defaults_with({{"countdown_alerts", ordered_json::array()}}));
    panel.show();
    QSignalSpy spy(&panel, &MonitorConfigWidget::changed);
    QTest::mouseClick(panel.add_alert_btn, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(panel.alert_widgets.size(), 1);
    AlertRow* row = panel.alert_widgets.first();
    // A new alert starts at 1 minute in red, not bold.
    QCOMPARE(row->val->value(), 1);
    QCOMPARE(row->unit->currentText(), QStringLiteral("分前"));
    QCOMPARE(row->color_btn->styleSheet(), swatch_face_style("#ff0000"));
    QVERIFY(!row->bold->isChecked());

    // The unit changes, the number stays: 1 hour, then 1 minute.
    row->unit->setCurrentIndex(2);
    QCOMPARE(dumped(panel.get_current_settings()["countdown_alerts"]),
             QStringLiteral(R"([{"threshold_sec":3600,"color":"#ff0000","bold":false}])"));
    // 9999 is the highest number the box takes. The step beyond it neither wraps around nor emits.
    row->val->setValue(9999);
    row->val->stepUp();
    QCOMPARE(row->val->value(), 9999);
    // Adding the row, changing its unit and setting its number make three; the refused step adds
    // none.
    QCOMPARE(spy.count(), 3);

    QTest::mouseClick(panel.add_alert_btn, Qt::LeftButton);
    // The units stand in rising order: index 0 is seconds, 1 minutes and 2 hours. The number 1 is
    // therefore stored as a threshold of 1.
    panel.alert_widgets.last()->unit->setCurrentIndex(0);
    QCOMPARE(dumped(panel.get_current_settings()["countdown_alerts"][1]["threshold_sec"]), QStringLiteral("1"));
    spy.clear();
    QTest::mouseClick(row->del_btn, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(panel.alert_widgets.size(), 1);
    // Unlike the last clock, the last alert can be removed, and the list is then read back empty.
    QTest::mouseClick(panel.alert_widgets.first()->del_btn, Qt::LeftButton);
    QCOMPARE(dumped(panel.get_current_settings()["countdown_alerts"]), QStringLiteral("[]"));
}

// Picking a colour must not refill the other controls from an older record, which would undo edits
// made since the load.
void TestMonitorConfigWidget::color_choice_keeps_other_edits()
{
    MonitorConfigWidget panel(DEFAULT_MONITOR_SETTINGS);
    panel.show();
    // The edit that has to survive; it is made before the spy is attached and so is not counted.
    panel.font_size_spin->setValue(40);
    QSignalSpy spy(&panel, &MonitorConfigWidget::changed);

    ColorDialogSeen seen;
    // Queued before the click, since the click blocks until the dialog has been answered.
    answer_color_dialog(seen, QColor(0xAB, 0xCD, 0xEF));
    QTest::mouseClick(panel.text_color_btn, Qt::LeftButton);
    QVERIFY(seen.opened);
    QCOMPARE(seen.initial, QColor("#ffffff"));
    // The dialog belongs to the panel, unlike the one opened from an alert row.
    QCOMPARE(seen.parent, &panel);
    QCOMPARE(spy.count(), 1);
    MonitorSettings back = panel.get_current_settings();
    // A picked colour is stored as lower-case hex with a leading #.
    QCOMPARE(dumped(back["text_color"]), QStringLiteral(R"("#abcdef")"));
    QCOMPARE(dumped(back["font_size"]), QStringLiteral("40"));
    QCOMPARE(panel.font_size_spin->value(), 40);
    QCOMPARE(panel.text_color_btn->styleSheet(), contrast_face_style("#abcdef"));

    answer_color_dialog(seen, QColor(Qt::white));
    QTest::mouseClick(panel.bg_color_btn, Qt::LeftButton);
    QCOMPARE(seen.initial, QColor("#000000"));
    back = panel.get_current_settings();
    QCOMPARE(dumped(back["bg_color"]), QStringLiteral(R"("#ffffff")"));
    QCOMPARE(dumped(back["text_color"]), QStringLiteral(R"("#abcdef")"));
    // The button shows its colour as the background, so on white the text has to switch to black
    // to stay readable.
    QVERIFY(panel.bg_color_btn->styleSheet().contains("color: black"));
    QCOMPARE(spy.count(), 2);
}

// Chosen colours are written into the panel's own record at once. update_ui_from_settings() fills
// the controls from that record, so a colour kept only on the button would be lost here.
void TestMonitorConfigWidget::chosen_colors_stay_through_a_reload()
{
    MonitorConfigWidget panel(DEFAULT_MONITOR_SETTINGS);
    panel.show();
    ColorDialogSeen seen;
    answer_color_dialog(seen, QColor(0x12, 0x34, 0x56));
    QTest::mouseClick(panel.bg_color_btn, Qt::LeftButton);
    answer_color_dialog(seen, QColor(0x65, 0x43, 0x21));
    QTest::mouseClick(panel.ip_color_btn, Qt::LeftButton);
    QCOMPARE(dumped(panel.settings["bg_color"]), QStringLiteral(R"("#123456")"));
    QCOMPARE(dumped(panel.settings["inprogress_color"]), QStringLiteral(R"("#654321")"));

    // Runs the complete refill that would bring back any old colour still in the record.
    panel.update_ui_from_settings();
    const MonitorSettings back = panel.get_current_settings();
    QCOMPARE(dumped(back["bg_color"]), QStringLiteral(R"("#123456")"));
    QCOMPARE(dumped(back["inprogress_color"]), QStringLiteral(R"("#654321")"));
    QCOMPARE(panel.ip_color_btn->styleSheet(), swatch_face_style("#654321"));
}

// Goes through the four colour buttons of the panel and one of an alert row, cancelling each
// dialog. There may be no signal, no changed value and no restyled button.
void TestMonitorConfigWidget::cancelled_color_changes_nothing()
{
    MonitorConfigWidget panel(DEFAULT_MONITOR_SETTINGS);
    panel.show();
    const MonitorSettings before = panel.get_current_settings();
    const QString face = panel.cd_color_btn->styleSheet();
    QSignalSpy spy(&panel, &MonitorConfigWidget::changed);
    for (QPushButton* button : std::initializer_list<QPushButton*>{panel.text_color_btn,
                                                                   panel.bg_color_btn,
                                                                   panel.cd_color_btn,
                                                                   panel.ip_color_btn,
                                                                   panel.alert_widgets.first()->color_btn}) {
        // Fresh for each button, so an opened flag left from the previous round cannot pass for
        // this one.
        ColorDialogSeen seen;
        answer_color_dialog(seen, std::nullopt);
        QTest::mouseClick(button, Qt::LeftButton);
        // Without this the test would also pass if a button did nothing at all.
        QVERIFY(seen.opened);
    }
    QCOMPARE(spy.count(), 0);
    QCOMPARE(dumped(panel.get_current_settings()), dumped(before));
    QCOMPARE(panel.cd_color_btn->styleSheet(), face);
}

// Checks that the two countdown colours and an alert's colour go to their own keys, with one
// signal per pick.
void TestMonitorConfigWidget::countdown_and_alert_colors()
{
    MonitorConfigWidget panel(DEFAULT_MONITOR_SETTINGS);
    panel.show();
    QSignalSpy spy(&panel, &MonitorConfigWidget::changed);
    ColorDialogSeen seen;

    answer_color_dialog(seen, QColor(1, 2, 3));
    QTest::mouseClick(panel.cd_color_btn, Qt::LeftButton);
    QCOMPARE(seen.initial, QColor("#aaaaaa"));
    answer_color_dialog(seen, QColor(4, 5, 6));
    QTest::mouseClick(panel.ip_color_btn, Qt::LeftButton);
    QCOMPARE(seen.initial, QColor("#10b981"));
    // An alert row's dialog opens at white as a window of its own.
    answer_color_dialog(seen, QColor(7, 8, 9));
    QTest::mouseClick(panel.alert_widgets[1]->color_btn, Qt::LeftButton);
    QCOMPARE(seen.initial, QColor(Qt::white));
    QCOMPARE(seen.parent, nullptr);

    QCOMPARE(spy.count(), 3);
    const MonitorSettings back = panel.get_current_settings();
    // Single-digit channels are padded to two hex digits: 1, 2, 3 becomes #010203.
    QCOMPARE(dumped(back["countdown_default_color"]), QStringLiteral(R"("#010203")"));
    QCOMPARE(dumped(back["inprogress_color"]), QStringLiteral(R"("#040506")"));
    QCOMPARE(dumped(back["countdown_alerts"][1]["color"]), QStringLiteral(R"("#070809")"));
    // The row next to the changed one keeps its colour, so the pick is tied to the row whose
    // button was clicked.
    QCOMPARE(dumped(back["countdown_alerts"][0]["color"]),
             dumped(DEFAULT_MONITOR_SETTINGS["countdown_alerts"][0]["color"]));
    QCOMPARE(panel.cd_color_btn->styleSheet(), swatch_face_style("#010203"));
    QCOMPARE(panel.alert_widgets[1]->color_btn->styleSheet(), swatch_face_style("#070809"));
}

// The choice of text colour compares the stored string, not the colour it stands for. Among these
// rows only the exact text #ffffff gives black; the upper-case spelling and the value one step
// below white both give white.
void TestMonitorConfigWidget::face_text_color_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("text");
    QTest::newRow("white") << "#ffffff"
                           << "black";
    QTest::newRow("white in upper case") << "#FFFFFF"
                                         << "white";
    QTest::newRow("near white") << "#fffffe"
                                << "white";
    QTest::newRow("black") << "#000000"
                           << "white";
}

// The style sheet is written out in full here, while other tests use the contrast_face_style()
// helper. The background keeps the spelling of the record.
void TestMonitorConfigWidget::face_text_color()
{
    QFETCH(QString, color);
    QFETCH(QString, text);
    MonitorConfigWidget panel(defaults_with({{"text_color", color.toStdString()}}));
    QCOMPARE(panel.text_color_btn->styleSheet(),
             QStringLiteral("background-color: %1; color: %2; border: 1px solid #ccc; padding: 4px;").arg(color, text));
}

// A value that is not in a combo's list selects nothing new, so the combo stays on its first item.
// The two controls checked here would read that item back in place of the stored text.
void TestMonitorConfigWidget::unknown_date_format_keeps_first_choice()
{
    MonitorConfigWidget panel(defaults_with({{"date_format", "YY.MM.DD"}, {"position", "middle"}}));
    QCOMPARE(panel.date_fmt->currentText(), QStringLiteral("YYYY/MM/DD"));
    QCOMPARE(panel.pos_combo->currentText(), QStringLiteral("top-left"));
}

// Creates the QApplication that widgets need and runs the slots above. The .moc include after it
// is required because the Q_OBJECT class is defined in a .cpp, not in a header.
QTEST_MAIN(TestMonitorConfigWidget)
#include "tst_monitor_config_widget.moc"
