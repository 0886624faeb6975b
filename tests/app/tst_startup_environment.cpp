#include "app/startup_environment.h"

#include <QTest>

#include <optional>

// A variable name no one else in the test process uses.
static constexpr char NAME[] = "VELTRINO_TEST_STARTUP_CHOICE";

class TestStartupEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        qunsetenv(NAME);
    }
    void cleanup()
    {
        qunsetenv(NAME);
    }

    void set_until_forgotten_unless_the_user_chose_data();
    void set_until_forgotten_unless_the_user_chose();
};

using MaybeValue = std::optional<QByteArray>;

static MaybeValue current()
{
    return qEnvironmentVariableIsSet(NAME) ? MaybeValue(qgetenv(NAME)) : std::nullopt;
}

void TestStartupEnvironment::set_until_forgotten_unless_the_user_chose_data()
{
    QTest::addColumn<MaybeValue>("user");
    QTest::addColumn<QByteArray>("preferred");
    QTest::addColumn<MaybeValue>("while_starting");

    QTest::newRow("unset: ours while starting") << MaybeValue() << QByteArray("1") << MaybeValue("1");
    QTest::newRow("user's value wins") << MaybeValue("0") << QByteArray("1") << MaybeValue("0");
#ifndef Q_OS_WIN // Windows keeps no empty variables: setting one to nothing removes it
    QTest::newRow("set to nothing is a choice too") << MaybeValue("") << QByteArray("1") << MaybeValue("");
#endif
    QTest::newRow("no preference sets nothing") << MaybeValue() << QByteArray() << MaybeValue();
}

// What the user gave comes back after forget(), so programs started later inherit it.
void TestStartupEnvironment::set_until_forgotten_unless_the_user_chose()
{
    QFETCH(MaybeValue, user);
    QFETCH(QByteArray, preferred);
    QFETCH(MaybeValue, while_starting);
    if (user)
        qputenv(NAME, *user);

    StartupEnvironment environment;
    environment.prefer(NAME, preferred);
    QCOMPARE(current(), while_starting);
    environment.forget();
    QCOMPARE(current(), user);
    environment.forget(); // a second call has nothing left to remove
    QCOMPARE(current(), user);
}

QTEST_APPLESS_MAIN(TestStartupEnvironment)
#include "tst_startup_environment.moc"
