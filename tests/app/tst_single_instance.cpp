#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void one_holder_per_settings_file();
    void released_with_its_holder();
    void folder_without_room_for_a_lock_does_not_stop_the_program();
};

void TestSingleInstance::one_holder_per_settings_file()
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("clock_settings.json"));
    SingleInstanceLock first(path);
    QVERIFY(first.acquire());

    // Another open of the same lock file, as another process would make.
    SingleInstanceLock second(path);
    QVERIFY(!second.acquire());
    // Holding it already is no reason to refuse.
    QVERIFY(first.acquire());

    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("other"))));
    SingleInstanceLock elsewhere(root.filePath(QStringLiteral("other/clock_settings.json")));
#ifdef Q_OS_WIN
    // The named lock is one per session, whatever the settings folder.
    QVERIFY(!elsewhere.acquire());
#else
    // Another settings folder is another program's business, whatever the environment says.
    QVERIFY(elsewhere.acquire());
#endif
}

void TestSingleInstance::released_with_its_holder()
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("clock_settings.json"));
    auto first = std::make_unique<SingleInstanceLock>(path);
    QVERIFY(first->acquire());
    first.reset();

    SingleInstanceLock next(path);
    QVERIFY(next.acquire());
#ifdef Q_OS_WIN
    // The named lock leaves no file behind.
    QVERIFY(QDir(root.path()).isEmpty());
#else
    // The lock file stays for the next start; the settings file is not touched.
    QVERIFY(QFile::exists(path + QStringLiteral(".lock")));
    QVERIFY(!QFile::exists(path));
#endif
}

void TestSingleInstance::folder_without_room_for_a_lock_does_not_stop_the_program()
{
    QTemporaryDir root;
    QFile blocker(root.filePath(QStringLiteral("not_a_folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    SingleInstanceLock lock(blocker.fileName() + QStringLiteral("/clock_settings.json"));
    QVERIFY(lock.acquire());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
