#pragma once

#include <QString>
#include <QTemporaryDir>

// A real file system of a few pages (tmpfs), for tests that need a disk that fills up. It is
// mounted in a mount namespace of this process alone, so nothing outside sees it and it goes
// when the process does: as root directly, else in a user namespace of its own. `error()` says
// why when neither works.
class SmallTmpfs
{
public:
    // Enters the namespaces. Without root this works only while the process has one thread, so
    // call it from main() before the test runner starts its watchdog; later calls do nothing.
    static void prepare();

    explicit SmallTmpfs(qint64 size_bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool is_mounted() const;
    QString error() const;
    QString path() const;

    // Fills the file system with a filler file until only `free_bytes` (a whole number of
    // pages) are left. False, with error() set, when the free space then is not that.
    bool fill_leaving(qint64 free_bytes);
    qint64 free_bytes() const;

private:
    QTemporaryDir mount_point_;
    bool mounted_ = false;
    QString error_;
};
