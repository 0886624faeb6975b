#include "app/command_line.h"

#include "app/parent_console.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

std::optional<int> answer_informational_options(int argc, char** argv)
{
    // A plain application object needs no display, so --help works over ssh as well.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltrino"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTRINO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Clock overlay for the corners of the screen. Its menu, with the settings, is in the system "
                       "tray; the settings file is clock_settings.json in the folder Veltrino under APPDATA, else "
                       ".Veltrino in the home folder."));
    // Qt's own options such as -platform xcb are single-dash words, read later by the GUI.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption: its --help-all promises Qt's options, which this text does not list.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    // Unknown options are Qt's; they are not this parser's to refuse.
    parser.parse(QCoreApplication::arguments());

    if (parser.isSet(help) || parser.isSet(version))
        attach_parent_console();
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::fflush(stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("veltrino %s\n", VELTRINO_VERSION);
        std::fflush(stdout);
        return 0;
    }
    return std::nullopt;
}
