#include "settings/owner_access.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#ifdef Q_OS_WIN

// Qt would turn permissions into an ACL of its own in place of the inherited one.
bool make_owner_folder(const QString& folder)
{
    return QDir().mkpath(folder);
}

QString restrict_to_owner(QFileDevice&)
{
    return {};
}

#else

bool make_owner_folder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // mkpath takes no permissions, and a chmod afterwards would leave a moment open.
    return QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
           || QFileInfo(folder).isDir();
}

QString restrict_to_owner(QFileDevice& file)
{
    // QSaveFile makes a new file with the umask's permissions and gives a replacement those of
    // the file it replaces.
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ? QString() : file.errorString();
}

#endif
