#ifndef _WIN32

#include "app/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QString ENTRY_NAME = QStringLiteral("Veltrino.desktop");

// A quoted Exec argument: ", `, $ and \ take a backslash, and % is doubled so that no field
// code is expanded.
QString quote_exec_argument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

// The desktop entry string escapes, applied after the quoting: a backslash is written as \\,
// and a line break or tab must not end the line or the key, which would let a path inject keys.
QString escape_string_value(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

QString autostart_config_home(const QString& xdg_config_home, const QString& home)
{
    if (!xdg_config_home.isEmpty() && QDir::isAbsolutePath(xdg_config_home))
        return xdg_config_home;
    return QDir(home).filePath(QStringLiteral(".config"));
}

QString autostart_exec_line(const QString& exe_path)
{
    return QStringLiteral("Exec=") + escape_string_value(quote_exec_argument(exe_path));
}

QByteArray autostart_entry_contents(const QString& exe_path)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Veltrino\n")
                         + autostart_exec_line(exe_path)
                         + QStringLiteral("\n"
                                          "Terminal=false\n"
                                          "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

void update_autostart_entry(bool enable, bool packaged, const QString& exe_path, const QString& config_home)
{
    if (!packaged || config_home.isEmpty())
        return;
    const QString folder = QDir(config_home).filePath(QStringLiteral("autostart"));
    const QString path = QDir(folder).filePath(ENTRY_NAME);
    if (!enable) {
        QFile::remove(path); // a missing entry is no error
        return;
    }
    // Without a path the entry would start nothing; leave whatever is there.
    if (exe_path.isEmpty() || !QDir().mkpath(folder))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(autostart_entry_contents(exe_path));
    file.commit(); // a failed write leaves the previous entry in place
}

void update_autostart_registry(bool enable)
{
    const bool packaged = VELTRINO_PACKAGED;
    if (!packaged)
        return;
    const QString config_home = autostart_config_home(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
    update_autostart_entry(enable, packaged, QCoreApplication::applicationFilePath(), config_home);
}

#endif
