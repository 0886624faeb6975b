#pragma once

#include <QString>

// The user's home folder: HOME when it names an absolute folder, else the user's entry in the
// password database (Unix), else Qt's home path. Without the middle step a missing HOME would put
// the settings in a folder at the root of the file system.
QString user_home_folder();

// The choice itself, from what was read: HOME, the password database's home, Qt's home path.
QString choose_home_folder(const QString& home_variable, const QString& password_home, const QString& qt_home);
