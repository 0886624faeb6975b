/*
 * Checks the platform list that preferred_platform() returns for given arguments and environment
 * values, which are passed in as plain data so the real environment plays no part. An empty result
 * means no preference of its own; "xcb;wayland" makes Qt try X11 first and Wayland after it. A
 * choice by the user takes precedence over signs of a Wayland session.
 */
#include "app/platform_choice.h"

#include <QTest>

class TestPlatformChoice : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
};

void TestPlatformChoice::choice_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("qpa_platform");
    QTest::addColumn<QByteArray>("wayland_display");
    QTest::addColumn<QByteArray>("session_type");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("X11 session") << QStringList() << QByteArray() << QByteArray() << QByteArray("x11") << QByteArray();
    QTest::newRow("no session type") << QStringList() << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    // One sign of Wayland is enough: here the display name without a session type, in the next row
    // the reverse.
    QTest::newRow("Wayland display") << QStringList() << QByteArray() << QByteArray("wayland-0") << QByteArray()
                                     << QByteArray("xcb;wayland");
    QTest::newRow("Wayland session type")
        << QStringList() << QByteArray() << QByteArray() << QByteArray("wayland") << QByteArray("xcb;wayland");
    QTest::newRow("user chose through the environment")
        << QStringList() << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray();
    QTest::newRow("user chose on the command line") << QStringList{"-platform", "wayland"} << QByteArray()
                                                    << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray();
    QTest::newRow("user chose with two dashes") << QStringList{"--platform", "wayland"} << QByteArray()
                                                << QByteArray("wayland-0") << QByteArray() << QByteArray();
    // The word counts as a choice just after the platform option; alone it is ignored and the
    // Wayland display decides.
    QTest::newRow("a platform name alone is no choice")
        << QStringList{"wayland"} << QByteArray() << QByteArray("wayland-0") << QByteArray()
        << QByteArray("xcb;wayland");
}

void TestPlatformChoice::choice()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, qpa_platform);
    QFETCH(QByteArray, wayland_display);
    QFETCH(QByteArray, session_type);
    QFETCH(QByteArray, expected);
    // The last three arguments share one type, so a swapped order would still compile; keep it as
    // in the table.
    QCOMPARE(preferred_platform(arguments, qpa_platform, wayland_display, session_type), expected);
}

QTEST_APPLESS_MAIN(TestPlatformChoice)
#include "tst_platform_choice.moc"
