#include <QtGlobal>

#ifdef Q_OS_WIN

#include "app/qt_translation.h"

#include <QCoreApplication>
#include <QDir>

// The Windows folder carries its own Qt, translations included, beside the program.
QString qt_translations_folder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
}

#endif
