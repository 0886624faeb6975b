#include "settings/user_home.h"

#include <QDir>

#ifndef Q_OS_WIN
#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// The home of the running user in the password database, empty when there is no entry.
QString password_database_home()
{
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

} // namespace
#endif

QString choose_home_folder(const QString& home_variable, const QString& password_home, const QString& qt_home)
{
    if (!home_variable.isEmpty() && QDir::isAbsolutePath(home_variable))
        return home_variable;
    if (!password_home.isEmpty() && QDir::isAbsolutePath(password_home))
        return password_home;
    return qt_home;
}

QString user_home_folder()
{
#ifdef Q_OS_WIN
    // Windows sets no HOME of its own; Qt reads the user's profile folder.
    return QDir::homePath();
#else
    return choose_home_folder(qEnvironmentVariable("HOME"), password_database_home(), QDir::homePath());
#endif
}
