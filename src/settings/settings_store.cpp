#include "settings/settings_store.h"

#include "settings/diagnostics.h"
#include "settings/disk_sync.h"
#include "settings/json_format.h"
#include "settings/owner_access.h"
#include "settings/setting_keys.h"
#include "settings/user_home.h"
#include "settings/value_readers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <string_view>

using nlohmann::ordered_json;

namespace {

// Corrupt files preserved within one second; past that something else is wrong.
constexpr int MAX_PRESERVE_ATTEMPTS = 1000;
constexpr int LEGACY_DISPLAY_COUNT = 10;

void report_save_error(const QString& error)
{
    print_diagnostic(QStringLiteral("Settings save error: %1").arg(error));
}

std::string new_client_id()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// The file's object, or nothing when it cannot be read or is not a settings object. Only a
// regular file is opened (a FIFO would block, a device never end), and never more than one
// byte past the size limit is read, so a file that grows meanwhile is refused too.
std::optional<ordered_json> read_settings_object(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > static_cast<qint64>(MAX_SETTINGS_FILE_BYTES))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A buffer the file's size, not the limit's: Qt allocates what is asked for, and once a
    // 4 MiB block was freed the C library kept every later large block, such as each settings
    // dialog's window image, in its heap for good instead of giving it back.
    const qint64 limit = static_cast<qint64>(MAX_SETTINGS_FILE_BYTES) + 1;
    QByteArray bytes = file.read(std::min(info.size() + 1, limit));
    // A byte more than the file had: it grew meanwhile, so the rest is read up to the limit.
    if (bytes.size() > info.size() && bytes.size() < limit)
        bytes += file.read(limit - bytes.size());
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return parse_settings_object(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Moves an unreadable file aside under a name no earlier preserved file holds, so the
// defaults written next take nothing from the user.
bool preserve_unreadable_file(const QString& path, QString* error)
{
    const QString base
        = path + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 0; attempt < MAX_PRESERVE_ATTEMPTS; ++attempt) {
        const QString target = attempt == 0 ? base : base + QStringLiteral("-%1").arg(attempt);
        const QFileInfo info(target);
        if (info.exists() || info.isSymLink())
            continue;
        if (QDir().rename(path, target))
            return true;
        break;
    }
    *error = QStringLiteral("could not move the unreadable file %1 aside").arg(path);
    return false;
}

// QSaveFile writes "<name>.XXXXXX" beside the file and renames it at the end; a process killed
// in between leaves it behind for ever. Saves run on the GUI thread only and the instance lock
// keeps other copies of the program out, so none of them is in flight here.
void remove_leftover_save_files(const QString& path)
{
    const QFileInfo info(path);
    const QRegularExpression temporary_name(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(info.fileName())));
    const QFileInfoList candidates = info.absoluteDir().entryInfoList({info.fileName() + QStringLiteral(".??????")},
                                                                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& candidate : candidates) {
        if (!candidate.isSymLink() && temporary_name.match(candidate.fileName()).hasMatch())
            QFile::remove(candidate.filePath());
    }
}

// Files from before per-display settings held one display's keys at the top level.
ordered_json migrated_monitors(const ordered_json& object)
{
    ordered_json legacy = ordered_json::object();
    for (const auto& member : DEFAULT_MONITOR_SETTINGS.get_ref<const ordered_json::object_t&>()) {
        if (const auto it = object.find(member.first); it != object.end())
            legacy[member.first] = *it;
    }
    if (legacy.empty())
        legacy = DEFAULT_MONITOR_SETTINGS;

    ordered_json monitors = ordered_json::object();
    for (int index = 0; index < LEGACY_DISPLAY_COUNT; ++index)
        monitors[std::to_string(index)] = legacy;
    return monitors;
}

// Steps of loading that write nothing.
AppSettings merged_settings(ordered_json object)
{
    AppSettings file_settings(std::move(object));
    if (stored_value(file_settings, keys::HOVER_OPACITY) && !stored_value(file_settings, keys::HOVER_BG_OPACITY))
        set_value(file_settings, keys::HOVER_BG_OPACITY, *stored_value(file_settings, keys::HOVER_OPACITY));
    // An empty map counts as present: only a file without the key is of the older kind.
    if (!stored_value(file_settings, keys::MONITORS))
        set_value(file_settings, keys::MONITORS, migrated_monitors(file_settings.json()));

    AppSettings settings = DEFAULT_SETTINGS;
    for (auto& [key, value] : file_settings.items())
        settings[key] = std::move(value);
    return settings;
}

AppSettings fresh_settings(const QString& path)
{
    AppSettings settings = DEFAULT_SETTINGS;
    set_value(settings, keys::CLIENT_ID, new_client_id());
    save_settings(settings, path);
    return settings;
}

} // namespace

QString get_settings_path()
{
    const QString appdata = qEnvironmentVariable("APPDATA");
    const QString folder = appdata.isEmpty() ? QDir(user_home_folder()).filePath(QStringLiteral(".Veltrino"))
                                             : QDir(appdata).filePath(QStringLiteral("Veltrino"));
    // A folder that cannot be made is no reason to stop; the first save will say so.
    make_owner_folder(folder);
    return QDir(folder).filePath(QStringLiteral("clock_settings.json"));
}

AppSettings load_settings(const QString& path)
{
    remove_leftover_save_files(path);
    const QFileInfo info(path);
    if (!info.exists())
        return fresh_settings(path);

    std::optional<ordered_json> object = read_settings_object(path);
    if (!object) {
        QString error;
        if (!preserve_unreadable_file(path, &error)) {
            // Writing the defaults now would destroy the only copy of the user's file.
            AppSettings settings = DEFAULT_SETTINGS;
            set_value(settings, keys::CLIENT_ID, new_client_id());
            report_save_error(error);
            return settings;
        }
        return fresh_settings(path);
    }

    AppSettings settings = merged_settings(std::move(*object));
    const ordered_json* client_id = stored_value(settings, keys::CLIENT_ID);
    if (!client_id || !read_flag(*client_id)) {
        set_value(settings, keys::CLIENT_ID, new_client_id());
        save_settings(settings, path);
    }
    return settings;
}

std::optional<AppSettings> read_settings(const QString& path)
{
    std::optional<ordered_json> object = read_settings_object(path);
    if (!object)
        return std::nullopt;
    return merged_settings(std::move(*object));
}

bool save_settings(const AppSettings& settings, const QString& path, QString* error)
{
    const auto fail = [&](const QString& reason) {
        report_save_error(QStringLiteral("%1: %2").arg(path, reason));
        if (error)
            *error = reason;
        return false;
    };
    if (const std::string refusal = settings_file_refusal(settings.json()); !refusal.empty())
        return fail(QStringLiteral("settings %1, which the file may not be").arg(QString::fromStdString(refusal)));
    const std::string text = format_settings_json(settings.json());
    QSaveFile file(path);
    // Unbuffered, so every write reports its own failure: a buffered flush that fails inside
    // commit() on a full disk does not stop commit() from renaming the short file over the
    // user's (QTBUG-75077).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (const QString reason = restrict_to_owner(file); !reason.isEmpty()) {
        file.cancelWriting();
        return fail(reason);
    }
    const char* data = text.data();
    auto remaining = static_cast<qint64>(text.size());
    while (remaining > 0) {
        // A short write sets no error; the next call meets the reason (ENOSPC, EFBIG) itself.
        const qint64 written = file.write(data, remaining);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(reason);
        }
        data += written;
        remaining -= written;
    }
    // The content must be on the disk before the new name points at it.
    if (const QString reason = sync_file_to_disk(file.handle()); !reason.isEmpty()) {
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    if (const QString reason = sync_folder_to_disk(QFileInfo(path).absolutePath()); !reason.isEmpty())
        return fail(QStringLiteral("the new file may not survive a power cut: %1").arg(reason));
    return true;
}
