/*
 * Builds the tray menu with two recording callbacks and checks its entries and what triggering
 * them does. The callbacks write into a list of tab numbers and a quit counter owned by each test,
 * so a test reads the effect of a choice from its own locals.
 */
#include "app/tray_menu.h"

#include <QAction>
#include <QTest>

#include <memory>

class TestTrayMenu : public QObject
{
    Q_OBJECT

private slots:
    void entries_in_order();
    void entries_call_their_actions_data();
    void entries_call_their_actions();
};

namespace {

const QStringList ENTRY_TEXTS = {
    QString::fromUtf16(u"\u2699\uFE0F \u6642\u8a08\u306e\u8a2d\u5b9a (Settings)"),
    QString::fromUtf16(u"\U0001F3A8 \u5916\u89b3\u30fb\u4e16\u754c\u6642\u8a08\u306e\u8a2d\u5b9a"),
    QString(), // separator
    QString::fromUtf16(u"\u274C \u7d42\u4e86\u3059\u308b (Exit)"),
};

// The callbacks keep the raw pointers, so both targets must outlive the menu; the tests declare
// them first, which destroys the menu before them.
std::unique_ptr<QMenu> make_menu(QList<int>* tabs, int* quits)
{
    return std::unique_ptr<QMenu>(create_tray_menu([tabs](int tab) { tabs->append(tab); }, [quits] { ++*quits; }));
}

} // namespace

void TestTrayMenu::entries_in_order()
{
    QList<int> tabs;
    int quits = 0;
    const auto menu = make_menu(&tabs, &quits);
    // The caller owns the menu: the tray icon does not take its context menu.
    QVERIFY(menu->parent() == nullptr);

    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), ENTRY_TEXTS.size());
    for (int i = 0; i < actions.size(); ++i) {
        const QAction* action = actions[i];
        // Entry 2 is the separator; its text compares equal to the null string at the same index.
        QCOMPARE(action->isSeparator(), i == 2);
        QCOMPARE(action->text(), ENTRY_TEXTS[i]);
    }
    // Building and reading the menu must not run a callback.
    QVERIFY(tabs.isEmpty());
    QCOMPARE(quits, 0);
}

void TestTrayMenu::entries_call_their_actions_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QList<int>>("expected_tabs");
    QTest::addColumn<int>("expected_quits");

    QTest::newRow("settings: general tab") << 0 << QList<int>{0} << 0;
    QTest::newRow("appearance: per-display tab") << 1 << QList<int>{1} << 0;
    // Index 3, not 2, because the separator counts as an action.
    QTest::newRow("exit") << 3 << QList<int>{} << 1;
}

void TestTrayMenu::entries_call_their_actions()
{
    QFETCH(int, entry);
    QFETCH(QList<int>, expected_tabs);
    QFETCH(int, expected_quits);

    QList<int> tabs;
    int quits = 0;
    const auto menu = make_menu(&tabs, &quits);
    menu->actions().at(entry)->trigger();
    QCOMPARE(tabs, expected_tabs);
    QCOMPARE(quits, expected_quits);

    // Each choice runs its action again, once per choice.
    menu->actions().at(entry)->trigger();
    QCOMPARE(tabs.size(), expected_tabs.size() * 2);
    QCOMPARE(quits, expected_quits * 2);
}

QTEST_MAIN(TestTrayMenu)
#include "tst_tray_menu.moc"
