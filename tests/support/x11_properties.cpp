/*
 * Reads the state of X11 windows by running xprop and xwininfo and parsing what they print. A
 * single helper runs the tools and turns a missing, slow or failing one into empty text, which the
 * callers read as an unset property, a window that is not viewable or an invalid rectangle. Each
 * query starts a new process, so two queries in a row may see different states.
 */
#include "support/x11_properties.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished() is also false when the program could not be started, so a missing tool
    // ends here.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QStringList window_arguments(quint64 window)
{
    if (window == 0)
        return {QStringLiteral("-root")};
    return {QStringLiteral("-id"), QString::number(window)};
}

} // namespace

QString x11_property(quint64 window, const char* name)
{
    const QString output
        = run(QStringLiteral("xprop"), window_arguments(window) + QStringList{QStringLiteral("-notype"), name});
    // "NAME = value", "NAME: window id # 0x..." or "NAME:" and indented lines when set;
    // "NAME:  not found." when not.
    const QString rest = output.mid(static_cast<qsizetype>(qstrlen(name)));
    // For "_NET_WM_PID = 4242", cutting the 11 characters of the name leaves " = 4242", and 3 more
    // leave "4242".
    if (rest.startsWith(QLatin1String(" = ")))
        return rest.mid(3).trimmed();
    // Output with neither separator, such as the empty text of a failed run, counts as not set.
    if (!rest.startsWith(QLatin1Char(':')) || rest.startsWith(QLatin1String(":  not found.")))
        return {};
    return rest.mid(1).trimmed();
}

QList<quint64> x11_windows(quint64 window, const char* name)
{
    QList<quint64> windows;
    // Picks out just the hexadecimal ids and so skips the words before them; 0x1a00003 becomes
    // 27262979.
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QRegularExpressionMatch& match : id.globalMatch(x11_property(window, name)))
        windows.append(match.captured().toULongLong(nullptr, 16));
    return windows;
}

bool x11_is_viewable(quint64 window)
{
    return run(QStringLiteral("xwininfo"), window_arguments(window)).contains(QLatin1String("Map State: IsViewable"));
}

bool x11_is_override_redirect(quint64 window)
{
    return run(QStringLiteral("xwininfo"), window_arguments(window))
        .contains(QLatin1String("Override Redirect State: yes"));
}

QList<QSize> x11_icon_sizes(quint64 window)
{
    // As numbers: xprop draws small icons as text and leaves large ones out.
    const QString output = run(QStringLiteral("xprop"),
                               window_arguments(window)
                                   + QStringList{QStringLiteral("-notype"),
                                                 QStringLiteral("-f"),
                                                 QStringLiteral("_NET_WM_ICON"),
                                                 QStringLiteral("32c"),
                                                 QStringLiteral("_NET_WM_ICON")});
    const qsizetype equals = output.indexOf(QLatin1String(" = "));
    QList<QSize> sizes;
    if (equals < 0)
        return sizes;
    // Each picture: its width, its height, then width x height pixels.
    const QStringList numbers = output.mid(equals + 3).trimmed().split(QStringLiteral(", "));
    qsizetype at = 0;
    // Jumps from header to header: a 16x16 picture takes 2 + 256 numbers, so the next width is at
    // index 258.
    while (at + 1 < numbers.size()) {
        const int width = numbers[at].toInt();
        const int height = numbers[at + 1].toInt();
        // toInt() gives 0 for text that is not a number. A negative size could also move `at`
        // backwards and keep the loop from ending.
        if (width <= 0 || height <= 0)
            break;
        sizes.append(QSize(width, height));
        // Widened before multiplying, so that a large picture does not overflow int.
        at += 2 + qsizetype(width) * height;
    }
    return sizes;
}

QRect x11_geometry(quint64 window)
{
    const QString info = run(QStringLiteral("xwininfo"), window_arguments(window));
    // Gives -1 for a missing line. Only width and height are tested for it, since they cannot be
    // negative, while a window partly off the screen can really be at -1.
    const auto field = [&](const QString& name) {
        const QRegularExpression line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QRegularExpression::escape(name)));
        const QRegularExpressionMatch match = line.match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    const int width = field(QStringLiteral("Width"));
    const int height = field(QStringLiteral("Height"));
    if (width < 0 || height < 0)
        return {};
    return QRect(
        field(QStringLiteral("Absolute upper-left X")), field(QStringLiteral("Absolute upper-left Y")), width, height);
}

QRect x11_work_area()
{
    const QString current = x11_property(0, "_NET_CURRENT_DESKTOP");
    const QStringList numbers = x11_property(0, "_NET_WORKAREA").split(QStringLiteral(", "));
    // The list holds four numbers per workspace: x, y, width, height. Workspace 1 starts at index
    // 4 and needs at least 8 numbers; an unset property splits into fewer than 4 and gives an
    // invalid rectangle.
    const qsizetype first = 4 * (current.isEmpty() ? 0 : current.toInt());
    if (numbers.size() < first + 4)
        return {};
    return QRect(
        numbers[first].toInt(), numbers[first + 1].toInt(), numbers[first + 2].toInt(), numbers[first + 3].toInt());
}
