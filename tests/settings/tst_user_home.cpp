#include "settings/user_home.h"

#include <QDir>
#include <QFile>
#include <QTest>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

class TestUserHome : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void missing_home_reads_the_password_database();
};

void TestUserHome::choice_data()
{
    QTest::addColumn<QString>("home_variable");
    QTest::addColumn<QString>("password_home");
    QTest::addColumn<QString>("expected");

    // Qt's own answer without HOME is the root folder, which the last column stands for.
    QTest::newRow("HOME set") << "/home/a"
                              << "/home/b"
                              << "/home/a";
    QTest::newRow("HOME empty") << ""
                                << "/home/b"
                                << "/home/b";
    QTest::newRow("HOME relative") << "a"
                                   << "/home/b"
                                   << "/home/b";
    QTest::newRow("no password entry either") << ""
                                              << ""
                                              << "/";
    QTest::newRow("password entry relative") << ""
                                             << "b"
                                             << "/";
}

void TestUserHome::choice()
{
    QFETCH(QString, home_variable);
    QFETCH(QString, password_home);
    QFETCH(QString, expected);
    QCOMPARE(choose_home_folder(home_variable, password_home, QStringLiteral("/")), expected);
}

namespace {

// user_home_folder() while HOME is `home` (unset for nullptr); HOME is put back afterwards.
QString home_folder_with(const char* home)
{
    const QByteArray previous = qgetenv("HOME");
    const bool had_home = qEnvironmentVariableIsSet("HOME");
    if (home)
        qputenv("HOME", home);
    else
        qunsetenv("HOME");
    const QString folder = user_home_folder();
    if (had_home)
        qputenv("HOME", previous);
    else
        qunsetenv("HOME");
    return folder;
}

} // namespace

void TestUserHome::missing_home_reads_the_password_database()
{
#ifdef Q_OS_WIN
    // Windows has no password database and sets no HOME of its own: the profile folder that Qt
    // reads, whatever HOME says.
    QCOMPARE(home_folder_with("C:/somewhere/else"), QDir::homePath());
    QVERIFY(QDir::homePath() != QStringLiteral("C:/somewhere/else"));
#else
    const passwd* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/')
        QSKIP("the running user has no home in the password database");
    QCOMPARE(home_folder_with(nullptr), QFile::decodeName(entry->pw_dir));
    QCOMPARE(home_folder_with("/somewhere/else"), QStringLiteral("/somewhere/else"));
#endif
}

QTEST_APPLESS_MAIN(TestUserHome)
#include "tst_user_home.moc"
