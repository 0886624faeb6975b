/*
 * Checks how a stored record is turned into form values and back again. Some tests call the
 * conversion functions directly, such as read_clocks() with clocks_json() or read_alerts() with
 * alerts_json(); others send a record through a complete MonitorConfigWidget by way of
 * read_back(). Between them they fix the fallbacks for missing or odd values, the places where
 * text is trimmed and the order of the written keys. No window is shown and no input is simulated.
 */
#include "support/json_metatype.h"
#include "support/json_text.h"
#include "support/monitor_settings.h"
#include "ui/alert_threshold.h"
#include "ui/monitor_config_widget.h"
#include "ui/monitor_form.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using nlohmann::ordered_json;

namespace {

// Lists the keys in insertion order, which ordered_json keeps, so two lists are equal only if the
// order matches as well.
QStringList keys_of(const ordered_json& record)
{
    QStringList keys;
    for (const auto& [key, value] : record.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

// The record the per-display panel reads back after loading `record`.
MonitorSettings read_back(const MonitorSettings& record)
{
    // The panel is a temporary that lives just for this expression. It is never shown; building it
    // loads the controls, and the call reads them straight back.
    return MonitorConfigWidget(record).get_current_settings();
}

} // namespace

// The slots ending in _data supply the table rows for the tests they are named after.
class TestMonitorForm : public QObject
{
    Q_OBJECT

private slots:
    void panel_record_supplies_a_clock_data();
    void panel_record_supplies_a_clock();
    void defaults_read_back_unchanged();
    void read_back_has_the_panel_keys_in_order();
    void feed_address_data();
    void feed_address();
    void clock_entries();
    void alert_thresholds_data();
    void alert_thresholds();
    void alert_entries();
    void odd_values_data();
    void odd_values();
};

// A missing key, an empty list and a value that is not a list all get the default clock. A list
// with entries is left alone.
void TestMonitorForm::panel_record_supplies_a_clock_data()
{
    QTest::addColumn<ordered_json>("record");
    QTest::addColumn<ordered_json>("clocks");

    const ordered_json one_default = DEFAULT_MONITOR_SETTINGS["clocks"];
    // The entries have nothing but a label and must come back just so: panel_record() does not
    // fill in the keys an entry lacks.
    const ordered_json two = ordered_json::array({ordered_json{{"label", "A"}}, ordered_json{{"label", "B"}}});
    QTest::newRow("missing") << ordered_json{{"font_size", 30}} << one_default;
    QTest::newRow("empty") << ordered_json{{"clocks", ordered_json::array()}} << one_default;
    QTest::newRow("not a list") << ordered_json{{"clocks", "x"}} << one_default;
    QTest::newRow("kept") << ordered_json{{"clocks", two}} << two;
}

// Only the clocks key may be supplied or replaced; whatever else the record holds passes through.
void TestMonitorForm::panel_record_supplies_a_clock()
{
    QFETCH(ordered_json, record);
    QFETCH(ordered_json, clocks);
    const MonitorSettings own = panel_record(record);
    QCOMPARE(dumped(own["clocks"]), dumped(clocks));
    // The rest of the record stays as it was.
    for (const auto& [key, value] : record.items()) {
        // clocks was compared above and may differ from the input, so it is left out here.
        if (key != "clocks")
            QCOMPARE(dumped(own[key]), dumped(value));
    }
    // The supplied record must also be readable as forms, one for each entry.
    QCOMPARE(read_clocks(own).size(), clocks.size());
}

// The values are compared per key, and the equal size then rules out an extra key that the loop
// would not notice.
void TestMonitorForm::defaults_read_back_unchanged()
{
    const MonitorSettings back = read_back(DEFAULT_MONITOR_SETTINGS);
    for (const auto& [key, value] : DEFAULT_MONITOR_SETTINGS.items())
        QVERIFY2(back[key] == value, key.c_str());
    QCOMPARE(back.size(), DEFAULT_MONITOR_SETTINGS.size());
}

// The panel writes a fixed set of keys in a fixed order, whatever the record held. The older
// ical_urls and an unknown key are added to the input to show that neither is carried over.
void TestMonitorForm::read_back_has_the_panel_keys_in_order()
{
    MonitorSettings record = defaults_with({{"ical_urls", ordered_json::array({"https://b"})}, {"unknown", 1}});
    const QStringList expected{"clocks",
                               "show_seconds",
                               "use_24hour",
                               "line_break",
                               "swap_date_time",
                               "separator",
                               "date_format",
                               "day_format",
                               "position",
                               "text_alignment",
                               "margin_x",
                               "margin_y",
                               "font_size",
                               "font_bold",
                               "text_color",
                               "bg_color",
                               "bg_opacity",
                               "padding",
                               "border_radius",
                               "enable_countdown",
                               "ical_url",
                               "ical_interval",
                               "countdown_position",
                               "countdown_max_items",
                               "countdown_font_size",
                               "countdown_default_color",
                               "countdown_default_bold",
                               "countdown_fmt",
                               "inprogress_fmt",
                               "inprogress_color",
                               "inprogress_bold",
                               "countdown_alerts"};
    // Guards the list above, so a key lost from it is reported as such and not as a fault of the
    // panel.
    QCOMPARE(expected.size(), 32);
    QCOMPARE(keys_of(read_back(record)), expected);
}

// Text in the field and text in the record differ on purpose: spaces around an address are shown
// as they were stored and trimmed only on reading back.
void TestMonitorForm::feed_address_data()
{
    QTest::addColumn<ordered_json>("record");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");

    QTest::newRow("address") << ordered_json{{"ical_url", "https://a"}} << "https://a"
                             << "https://a";
    // An entry of nothing but spaces is passed over and the next one is taken. It keeps its
    // leading space in the field and loses it in the record.
    QTest::newRow("older list after a blank entry")
        << ordered_json{{"ical_url", ""}, {"ical_urls", ordered_json::array({"  ", " https://b"})}} << " https://b"
        << "https://b";
    // The single address wins when both are present; the list is used only as a fallback.
    QTest::newRow("address before list") << ordered_json{{"ical_url", "https://a"},
                                                         {"ical_urls", ordered_json::array({"https://b"})}}
                                         << "https://a"
                                         << "https://a";
    QTest::newRow("neither") << ordered_json::object() << ""
                             << "";
}

void TestMonitorForm::feed_address()
{
    QFETCH(ordered_json, record);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    const MonitorConfigWidget panel(record);
    QCOMPARE(panel.url_edit->text(), shown);
    const MonitorSettings back = panel.get_current_settings();
    QCOMPARE(QString::fromStdString(back["ical_url"].get<std::string>()), stored);
    // The older key is not written again, so a record is moved to the single address once it has
    // been read back.
    QVERIFY(!back.contains("ical_urls"));
}

// Reads four entries with different gaps and writes them out again, which shows which defaults are
// filled in on reading and what is trimmed on writing.
void TestMonitorForm::clock_entries()
{
    const ordered_json record{
        {"clocks",
         ordered_json::array({
             ordered_json{{"timezone", "Asia/Tokyo"}},
             ordered_json{{"label", ""}, {"timezone", "Mars/Olympus"}},
             ordered_json{{"label", "  NY "}, {"timezone", "custom"}, {"offset_hours", -5}, {"show_date", false}},
             ordered_json{{"label", "Delhi"}, {"offset_hours", 5.5}},
         })}};
    const QList<ClockForm> clocks = read_clocks(record);
    QCOMPARE(clocks.size(), 4);
    // Without a label key the clock is named by its place, counted from 1.
    QCOMPARE(clocks[0].label, QStringLiteral("時計1"));
    QCOMPARE(clocks[0].timezone, QStringLiteral("Asia/Tokyo"));
    // A label that is present but empty is kept empty; the numbered name is for a missing key
    // only.
    QCOMPARE(clocks[1].label, QString());
    // An unknown zone is replaced by "local" already on reading.
    QCOMPARE(clocks[1].timezone, QStringLiteral("local"));
    QVERIFY(clocks[1].show_date);

    const ordered_json back = clocks_json(clocks);
    // The first entry had just a zone and is written with all four keys.
    QCOMPARE(dumped(back[0]),
             dumped({{"label", "時計1"}, {"timezone", "Asia/Tokyo"}, {"offset_hours", 0}, {"show_date", true}}));
    QCOMPARE(dumped(back[1]["label"]), dumped(""));
    // "  NY " loses its spaces on writing, while -5 and the unticked date stay.
    QCOMPARE(dumped(back[2]),
             dumped({{"label", "NY"}, {"timezone", "custom"}, {"offset_hours", -5}, {"show_date", false}}));
    // Offsets can have a fraction, as the next check shows, yet a whole one must be written as an
    // integer: -5, not -5.0.
    QVERIFY(back[2]["offset_hours"].is_number_integer());
    QCOMPARE(dumped(back[3]["offset_hours"]), dumped(5.5));
}

// The largest unit that divides the seconds without a remainder is chosen: hours first, then
// minutes, then seconds.
void TestMonitorForm::alert_thresholds_data()
{
    QTest::addColumn<long long>("seconds");
    QTest::addColumn<long long>("number");
    QTest::addColumn<int>("unit");

    // The table column is a plain int, so the enum values are converted here and compared as int
    // in the test.
    const int s = int(ThresholdUnit::seconds), m = int(ThresholdUnit::minutes), h = int(ThresholdUnit::hours);
    QTest::newRow("3600") << 3600LL << 1LL << h;
    // 5400 / 3600 leaves a remainder, 5400 / 60 = 90 does not.
    QTest::newRow("5400") << 5400LL << 90LL << m;
    QTest::newRow("90") << 90LL << 90LL << s;
    QTest::newRow("10") << 10LL << 10LL << s;
    // 0 divides by an hour; the row's spin box then holds it at 1, which is 3600 s.
    QTest::newRow("0") << 0LL << 0LL << h;
    // The sign stays with the number: -120 is no whole hour but exactly -2 minutes.
    QTest::newRow("negative minutes") << -120LL << -2LL << m;
}

void TestMonitorForm::alert_thresholds()
{
    QFETCH(long long, seconds);
    QFETCH(long long, number);
    QFETCH(int, unit);

    const SplitThreshold split = split_threshold(seconds);
    QCOMPARE(split.number, number);
    QCOMPARE(int(split.unit), unit);
    // Multiplying back must give the original seconds for any row, 0 and negative ones included,
    // so splitting loses nothing.
    QCOMPARE(split.number * unit_seconds(split.unit), seconds);
}

// A number stored as text is accepted, so "120" is read as 120. An entry without keys becomes a
// threshold of 60 seconds in red, not bold, the same as a row newly added in the panel.
void TestMonitorForm::alert_entries()
{
    const ordered_json record{{"countdown_alerts",
                               ordered_json::array({
                                   ordered_json{{"threshold_sec", 900}, {"color", "#123456"}, {"bold", true}},
                                   ordered_json{{"threshold_sec", "120"}},
                                   ordered_json::object(),
                               })}};
    const ordered_json back = alerts_json(read_alerts(record));
    QCOMPARE(dumped(back),
             dumped(ordered_json::array({
                 ordered_json{{"threshold_sec", 900}, {"color", "#123456"}, {"bold", true}},
                 ordered_json{{"threshold_sec", 120}, {"color", "#ff0000"}, {"bold", false}},
                 ordered_json{{"threshold_sec", 60}, {"color", "#ff0000"}, {"bold", false}},
             })));
}

// Each row sends one unusual value through the panel. The records hold a single key or none, so
// the remaining controls are filled from fallbacks.
void TestMonitorForm::odd_values_data()
{
    QTest::addColumn<ordered_json>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<ordered_json>("read_back");

    // Only "top" is recognised; any other text is read back as "bottom".
    QTest::newRow("countdown position other than top")
        << ordered_json{{"countdown_position", "middle"}} << "countdown_position" << ordered_json("bottom");
    QTest::newRow("countdown position top")
        << ordered_json{{"countdown_position", "top"}} << "countdown_position" << ordered_json("top");
    // The fraction is cut off, not rounded: 30.9 gives 30, where rounding would give 31.
    QTest::newRow("font size fraction cut") << ordered_json{{"font_size", 30.9}} << "font_size" << ordered_json(30);
    // Text that is no number falls back to 24.
    QTest::newRow("font size not a number") << ordered_json{{"font_size", "big"}} << "font_size" << ordered_json(24);
    // Unlike the font size, the interval may have a fraction.
    QTest::newRow("interval fraction kept")
        << ordered_json{{"ical_interval", 2.5}} << "ical_interval" << ordered_json(2.5);
    QTest::newRow("missing alerts are none") << ordered_json::object() << "countdown_alerts" << ordered_json::array();
    // Spaces are part of a separator, so it is not trimmed as labels and feed addresses are.
    QTest::newRow("separator untrimmed") << ordered_json{{"separator", " - "}} << "separator" << ordered_json(" - ");
    // The stored spelling is passed through. Going by way of QColor would have turned it into
    // lower case.
    QTest::newRow("colour kept as stored")
        << ordered_json{{"text_color", "#FFFFFF"}} << "text_color" << ordered_json("#FFFFFF");
    // A number is accepted as a flag, with 0 meaning off; a real boolean is written back.
    QTest::newRow("truthy flag") << ordered_json{{"font_bold", 0}} << "font_bold" << ordered_json(false);
}

void TestMonitorForm::odd_values()
{
    QFETCH(ordered_json, record);
    QFETCH(QString, key);
    QFETCH(ordered_json, read_back);
    // The fetched column is a local variable named read_back and hides the function of that name,
    // so the leading :: is needed to reach the function.
    QCOMPARE(dumped(::read_back(record)[key.toStdString()]), dumped(read_back));
}

// Supplies main() with a QApplication, which the panels built above cannot do without.
QTEST_MAIN(TestMonitorForm)
#include "tst_monitor_form.moc"
