#include <QtGlobal>

#ifndef Q_OS_WIN

#include "app/qt_translation.h"

#include <QLibraryInfo>

// The Qt the program runs on, with the translations its packages install.
QString qt_translations_folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

#endif
