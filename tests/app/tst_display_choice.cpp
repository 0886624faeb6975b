/*
 * Checks which display is chosen from the "monitor" setting, a screen count and a primary index,
 * and when two settings count as a different choice. Both tests are table-driven: Qt Test runs the
 * _data function first, then the test function once per row, where QFETCH finds a column by its
 * name. Column names and types must therefore agree between the two functions. Screen count and
 * primary index are plain numbers, so no application object is needed.
 */
#include "app/display_choice.h"
#include "support/json_metatype.h"

#include <QTest>

using nlohmann::ordered_json;

class TestDisplayChoice : public QObject
{
    Q_OBJECT

private slots:
    void chooses_display_data();
    void chooses_display();
    void detects_change_data();
    void detects_change();
};

void TestDisplayChoice::chooses_display_data()
{
    QTest::addColumn<AppSettings>("settings");
    QTest::addColumn<int>("screens");
    QTest::addColumn<int>("primary");
    QTest::addColumn<QString>("key"); // "all" for every display

    const auto with = [](ordered_json value) { return AppSettings(ordered_json{{"monitor", std::move(value)}}); };
    QTest::newRow("missing is primary") << AppSettings() << 2 << 1 << "1";
    QTest::newRow("default primary") << with("primary") << 3 << 0 << "0";
    QTest::newRow("all") << with("all") << 3 << 0 << "all";
    QTest::newRow("All is not all") << with("All") << 3 << 0 << "0";
    QTest::newRow("text in range") << with("1") << 2 << 0 << "1";
    // Index 1 needs two screens; with one, the choice falls back to the primary, 0.
    QTest::newRow("text out of range") << with("1") << 1 << 0 << "0";
    QTest::newRow("number in range") << with(2) << 3 << 0 << "2";
    // Numbers are cut toward zero before the range check: 1.9 gives 1, and -0.5 further down gives
    // 0, a valid index that beats the primary 1. -1 stays out of range and yields the primary.
    QTest::newRow("fraction cut") << with(1.9) << 2 << 0 << "1";
    QTest::newRow("negative") << with(-1) << 2 << 1 << "1";
    QTest::newRow("negative fraction cut to zero") << with(-0.5) << 2 << 1 << "0";
    QTest::newRow("text with blanks") << with(" 1 ") << 2 << 0 << "1";
    QTest::newRow("text with fraction") << with("1.0") << 2 << 0 << "0";
    QTest::newRow("null") << with(nullptr) << 2 << 1 << "1";
    QTest::newRow("list") << with(ordered_json::array({1})) << 2 << 1 << "1";
    QTest::newRow("map") << with(ordered_json::object()) << 2 << 1 << "1";
    // With the primary at 0, a boolean wrongly read as the number 1 would choose display 1 and
    // fail the row.
    QTest::newRow("boolean") << with(true) << 2 << 0 << "0";
    QTest::newRow("huge number") << with(1e30) << 2 << 0 << "0";
}

void TestDisplayChoice::chooses_display()
{
    QFETCH(AppSettings, settings);
    QFETCH(int, screens);
    QFETCH(int, primary);
    QFETCH(QString, key);

    const DisplayChoice choice = choose_display(settings, screens, primary);
    if (key == QLatin1String("all")) {
        QVERIFY(std::holds_alternative<AllDisplays>(choice));
        return;
    }
    QVERIFY(std::holds_alternative<OneDisplay>(choice));
    const OneDisplay& one = std::get<OneDisplay>(choice);
    QCOMPARE(one.key, key);
    // The key is the index in decimal, so one column gives both expected values: "2" also means
    // index 2.
    QCOMPARE(one.screen_index, key.toInt());
}

void TestDisplayChoice::detects_change_data()
{
    QTest::addColumn<AppSettings>("before");
    QTest::addColumn<AppSettings>("after");
    QTest::addColumn<bool>("changed");

    const auto with = [](ordered_json value) { return AppSettings(ordered_json{{"monitor", std::move(value)}}); };
    QTest::newRow("same text") << with("0") << with("0") << false;
    // Stored values are compared together with their type, not the displays they lead to: "0" and
    // 0 choose the same screen, yet count as a change.
    QTest::newRow("text and number differ") << with("0") << with(0) << true;
    QTest::newRow("number and text differ") << with(1) << with("1") << true;
    QTest::newRow("absent equals absent") << AppSettings() << AppSettings() << false;
    QTest::newRow("absent to primary") << AppSettings() << with("primary") << true;
    QTest::newRow("primary to all") << with("primary") << with("all") << true;
    QTest::newRow("other keys ignored") << AppSettings(ordered_json{{"monitor", "all"}, {"stay_on_top", true}})
                                        << AppSettings(ordered_json{{"monitor", "all"}, {"stay_on_top", false}})
                                        << false;
}

void TestDisplayChoice::detects_change()
{
    QFETCH(AppSettings, before);
    QFETCH(AppSettings, after);
    QFETCH(bool, changed);
    QCOMPARE(display_choice_changed(before, after), changed);
}

QTEST_APPLESS_MAIN(TestDisplayChoice)
#include "tst_display_choice.moc"
