/*
 * Installs Qt's own translation from a given folder, then reads the title of a stock colour dialog
 * to see whether Japanese or the built-in English text comes out.
 */
#include "app/qt_translation.h"

#include <QApplication>
#include <QColorDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

class TestQtTranslation : public QObject
{
    Q_OBJECT

private slots:
    void colour_dialog_speaks_japanese_data();
    void colour_dialog_speaks_japanese();
};

void TestQtTranslation::colour_dialog_speaks_japanese_data()
{
    QTest::addColumn<bool>("from_qt_folder"); // else from a folder without translations
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("title");
    QTest::newRow("Qt's translations folder") << true << true << QStringLiteral("色を選択");
    QTest::newRow("a folder without them") << false << false << QStringLiteral("Select Color");
}

void TestQtTranslation::colour_dialog_speaks_japanese()
{
    QFETCH(bool, from_qt_folder);
    QFETCH(bool, loaded);
    QFETCH(QString, title);
    const QTemporaryDir empty;
    QTranslator translator;
    QCOMPARE(install_qt_translation(translator, from_qt_folder ? qt_translations_folder() : empty.path()), loaded);
    // Built after the install, because the title is looked up through the installed translators.
    // The translator goes out of scope with the row, which also takes it out of the application
    // again.
    const QColorDialog dialog;
    QCOMPARE(dialog.windowTitle(), title);
}

QTEST_MAIN(TestQtTranslation)
#include "tst_qt_translation.moc"
