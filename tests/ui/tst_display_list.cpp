/*
 * Checks how screens become list entries: the list for choosing where to show, the list for
 * choosing which screen to edit, and the entry preselected for a stored monitor setting. Each
 * entry pairs a text with a key. Texts number the displays from 1 while keys count from 0, and the
 * first list has an extra "all" entry in front, so a display's position there is its key plus one.
 */
#include "support/json_metatype.h"
#include "ui/display_list.h"

#include <QTest>

using nlohmann::ordered_json;

namespace {

// This and data() split the entries into plain string lists, so that a failed QCOMPARE names the
// string that differs.
QStringList texts(const QList<ChoiceEntry>& entries)
{
    QStringList out;
    for (const ChoiceEntry& e : entries)
        out.append(e.text);
    return out;
}

QStringList data(const QList<ChoiceEntry>& entries)
{
    QStringList out;
    for (const ChoiceEntry& e : entries)
        out.append(e.data);
    return out;
}

} // namespace

class TestDisplayList : public QObject
{
    Q_OBJECT

private slots:
    void model_names_data();
    void model_names();
    void entries_data();
    void entries();
    void selected_choice_data();
    void selected_choice();
};

void TestDisplayList::model_names_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("primary");
    QTest::addColumn<QString>("shown");

    QTest::newRow("reported model") << "DELL U2720Q"
                                    << "\\\\.\\DISPLAY1" << true << "DELL U2720Q";
    // Without a model the primary screen gets a fixed name, whatever its device name is; the next
    // row shows that other screens fall back to the device name.
    QTest::newRow("primary without model") << ""
                                           << "\\\\.\\DISPLAY1" << true << "内部ディスプレイ";
    QTest::newRow("secondary without model") << ""
                                             << "\\\\.\\DISPLAY2" << false << "DISPLAY2";
    // The prefix is removed wherever it occurs and not just at the start, so the two parts join to
    // "AB".
    QTest::newRow("every device prefix removed") << ""
                                                 << "\\\\.\\A\\\\.\\B" << false << "AB";
    QTest::newRow("X11 output name kept") << ""
                                          << "HDMI-1" << false << "HDMI-1";
}

void TestDisplayList::model_names()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(bool, primary);
    QFETCH(QString, shown);
    // The first field is the reported model, which wins over the name whenever it is not empty.
    QCOMPARE(screen_model_name({model, name}, primary), shown);
}

void TestDisplayList::entries_data()
{
    QTest::addColumn<QList<ScreenDescription>>("screens");
    QTest::addColumn<int>("primary_index");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QStringList>("edited");

    QTest::newRow("one screen") << QList<ScreenDescription>{{"", "DISPLAY1"}} << 0
                                << QStringList{"すべてのディスプレイに同時表示",
                                               "ディスプレイ 1: 内部ディスプレイ (メイン)"}
                                << QStringList{"📺 編集する画面: ディスプレイ 1 (内部ディスプレイ)"};
    // The main mark follows the primary index and not the position in the list. It appears only
    // among the choices, not in the texts for editing.
    QTest::newRow("primary second")
        << QList<ScreenDescription>{{"", "\\\\.\\DISPLAY1"}, {"LG", "\\\\.\\DISPLAY2"}} << 1
        << QStringList{"すべてのディスプレイに同時表示", "ディスプレイ 1: DISPLAY1", "ディスプレイ 2: LG (メイン)"}
        << QStringList{"📺 編集する画面: ディスプレイ 1 (DISPLAY1)", "📺 編集する画面: ディスプレイ 2 (LG)"};
    // With -1 no entry is marked as main, and a screen without a model is shown by its device
    // name.
    QTest::newRow("primary not listed") << QList<ScreenDescription>{{"", "\\\\.\\DISPLAY2"}} << -1
                                        << QStringList{"すべてのディスプレイに同時表示", "ディスプレイ 1: DISPLAY2"}
                                        << QStringList{"📺 編集する画面: ディスプレイ 1 (DISPLAY2)"};
}

void TestDisplayList::entries()
{
    QFETCH(QList<ScreenDescription>, screens);
    QFETCH(int, primary_index);
    QFETCH(QStringList, choices);
    QFETCH(QStringList, edited);

    const QList<ChoiceEntry> choice_entries = monitor_choice_entries(screens, primary_index);
    QCOMPARE(texts(choice_entries), choices);
    // Expected keys are "all" followed by the zero-based index of each screen, written as text.
    QStringList keys{"all"};
    for (int i = 0; i < screens.size(); ++i)
        keys.append(QString::number(i));
    QCOMPARE(data(choice_entries), keys);

    const QList<ChoiceEntry> edited_entries = edited_display_entries(screens, primary_index);
    QCOMPARE(texts(edited_entries), edited);
    // The editing list has no "all" entry, because one particular screen is edited at a time; the
    // remaining keys are the same.
    QCOMPARE(data(edited_entries), keys.mid(1));
}

void TestDisplayList::selected_choice_data()
{
    QTest::addColumn<ordered_json>("settings");
    QTest::addColumn<int>("index");

    // Three screens, the primary at index 1, so the entries are all, "0", "1", "2".
    QTest::newRow("primary") << ordered_json{{"monitor", "primary"}} << 2;
    // The primary display has key "1" and so sits at index 2, after "all" and "0". This is also
    // where values without an entry end up.
    QTest::newRow("missing is the primary") << ordered_json::object() << 2;
    QTest::newRow("all") << ordered_json{{"monitor", "all"}} << 0;
    QTest::newRow("display key") << ordered_json{{"monitor", "2"}} << 3;
    // The number 0 is accepted like the text "0" and selects the first display, at index 1.
    QTest::newRow("number, as the overlay reads it") << ordered_json{{"monitor", 0}} << 1;
    // No entry stands for these; the overlay shows on the primary display, and so does the list.
    QTest::newRow("unplugged display") << ordered_json{{"monitor", "5"}} << 2;
    QTest::newRow("negative") << ordered_json{{"monitor", "-1"}} << 2;
    QTest::newRow("other text") << ordered_json{{"monitor", "left"}} << 2;
    QTest::newRow("null") << ordered_json{{"monitor", nullptr}} << 2;
    QTest::newRow("list") << ordered_json{{"monitor", ordered_json::array({"1"})}} << 2;
}

void TestDisplayList::selected_choice()
{
    QFETCH(ordered_json, settings);
    QFETCH(int, index);
    const QList<ChoiceEntry> entries = monitor_choice_entries({{"A", ""}, {"B", ""}, {"C", ""}}, 1);
    // The key must name the same screen as the primary index given to monitor_choice_entries()
    // above, as the fallback rows expect index 2.
    QCOMPARE(monitor_choice_index(AppSettings(settings), entries, primary_display_key(1)), index);
}

QTEST_APPLESS_MAIN(TestDisplayList)
#include "tst_display_list.moc"
