/*
 * Loads qtbase_ja and, only if that succeeds, installs the translator, which the caller must keep
 * alive.
 */
#include "app/qt_translation.h"

#include <QCoreApplication>
#include <QTranslator>

bool install_qt_translation(QTranslator& translator, const QString& folder)
{
    return translator.load(QStringLiteral("qtbase_ja"), folder) && QCoreApplication::installTranslator(&translator);
}
