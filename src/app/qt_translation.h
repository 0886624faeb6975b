#pragma once

#include <QString>

class QTranslator;

// Where Qt's own translations lie: the system's folder on Linux, the `translations` folder
// deployed beside the program on Windows.
QString qt_translations_folder();

// Loads Qt's translation for the program's language (its dialogs and menus are Japanese, as the
// program's own texts are) from `folder` into `translator` and installs it on the application.
// False when there is no such file; Qt's texts then stay English.
bool install_qt_translation(QTranslator& translator, const QString& folder);
