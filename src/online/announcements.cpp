/*
 * Turns the stored JSON of announcements and read marks into what the box and the badge show.
 * Entries are filtered by audience and then read into views, newest first; one that cannot be read
 * is skipped rather than failing the list. The two stored values meet in the mark text: ids and
 * stored marks both go through read_mark_text, so 7 and "7" compare equal. Each call works from
 * the settings or JSON it is given, and only add_read_mark changes the settings.
 */
#include "online/announcements.h"

#include "settings/setting_keys.h"
#include "settings/value_readers.h"

#include <algorithm>
#include <cmath>

using nlohmann::ordered_json;

namespace {

// A member that is missing or null; both read as the field's default.
const ordered_json* present(const ordered_json& record, std::string_view key)
{
    const ordered_json* value = find_value(record, key);
    return value && !value->is_null() ? value : nullptr;
}

// A text field: its default when absent, nothing when it holds another type.
std::optional<QString> text_field(const ordered_json& record, std::string_view key)
{
    const ordered_json* value = present(record, key);
    if (!value)
        return QString();
    if (!value->is_string())
        return std::nullopt;
    return read_text(*value);
}

bool is_text(const ordered_json* value, const char* text)
{
    return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

// A message cut to what the box shows. Markup cut open is closed by the rich-text reader.
QString shown_message(const QString& message)
{
    if (message.size() <= MAX_SHOWN_MESSAGE_CHARS)
        return message;
    qsizetype end = MAX_SHOWN_MESSAGE_CHARS;
    // A character outside the basic plane takes two units. If one sits at positions 499 and 500,
    // its first half alone would be left at the end, so 499 units are kept instead of 500.
    if (message[end - 1].isHighSurrogate())
        --end;
    return message.left(end) + QStringLiteral("…");
}

QStringList settings_marks(const AppSettings& settings)
{
    const ordered_json* stored = stored_value(settings, keys::READ_ANNOUNCEMENTS);
    return stored ? read_marks(*stored) : QStringList();
}

} // namespace

std::optional<QString> read_mark_text(const ordered_json& id)
{
    if (id.is_string())
        return read_text(id);
    // dump() gives the exact digits over the whole signed and unsigned 64-bit range, which a
    // detour through double would not.
    if (id.is_number_integer() || id.is_number_unsigned())
        return QString::fromStdString(id.dump());
    if (id.is_number_float()) {
        // 7.0 gives "7", the same mark as the integer 7, while 7.5 fails the trunc test and stays
        // "7.5". The bound also keeps the cast to long long in range.
        const double d = id.get<double>();
        // Below 2^53 every whole double prints exactly as an integer.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
            return QString::number(static_cast<long long>(d));
        return QString::fromStdString(id.dump());
    }
    return std::nullopt;
}

std::optional<AnnouncementView> read_announcement(const ordered_json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    const std::optional<QString> message = text_field(entry, "message");
    const std::optional<QString> url = text_field(entry, "url");
    // A missing or null field has become an empty text by now, so only a wrong type, such as a
    // number, drops the entry.
    if (!message || !url)
        return std::nullopt;

    AnnouncementView view;
    view.message = shown_message(*message);
    view.url = *url;
    if (const ordered_json* id = present(entry, "id")) {
        const std::optional<QString> mark = read_mark_text(*id);
        if (!mark)
            return std::nullopt;
        view.mark = *mark;
    } else {
        // Taken from the full message, not the shortened one in the view, so two long messages
        // that differ only after the cut keep separate marks.
        view.mark = *message;
    }
    // Any other value of these two simply marks nothing.
    const ordered_json* badge = present(entry, "badge_type");
    const ordered_json* is_new = present(entry, "is_new");
    view.important = is_text(badge, "IMPORTANT") || is_text(is_new, "重要");
    view.marked_new = is_text(badge, "NEW") || (is_new && read_flag(*is_new));
    return view;
}

bool passes_audience_filter(const ordered_json& entry)
{
    const ordered_json* target = present(entry, "target");
    // A target of another type, such as a list, matches none of the texts and hides the entry.
    return !target || is_text(target, "全員") || is_text(target, "有料") || is_text(target, "有料のみ");
}

QList<AnnouncementView> shown_announcements(const ordered_json& announcements)
{
    QList<AnnouncementView> shown;
    if (!announcements.is_array())
        return shown;
    // The bound counts entries that were accepted, so hidden or unreadable ones use up no place
    // and the walk goes on to older ones.
    for (auto it = announcements.rbegin(); it != announcements.rend() && shown.size() < MAX_ANNOUNCEMENTS; ++it) {
        if (!passes_audience_filter(*it))
            continue;
        if (std::optional<AnnouncementView> view = read_announcement(*it))
            shown.append(std::move(*view));
    }
    return shown;
}

QStringList read_marks(const ordered_json& read_announcements)
{
    QStringList marks;
    if (!read_announcements.is_array())
        return marks;
    for (const ordered_json& stored : read_announcements) {
        if (std::optional<QString> mark = read_mark_text(stored))
            marks.append(*mark);
    }
    return marks;
}

AnnouncementState announcement_state(const AnnouncementView& announcement, const QStringList& marks)
{
    // The order decides: a read mark overrides both flags, and important wins over new when both
    // are set.
    if (marks.contains(announcement.mark))
        return AnnouncementState::Read;
    if (announcement.important)
        return AnnouncementState::Important;
    if (announcement.marked_new)
        return AnnouncementState::New;
    return AnnouncementState::Plain;
}

int unread_count(const AppSettings& settings)
{
    const ordered_json* stored = stored_value(settings, keys::ANNOUNCEMENTS);
    if (!stored)
        return 0;
    const QStringList marks = settings_marks(settings);
    const QList<AnnouncementView> shown = shown_announcements(*stored);
    // Entries sharing a mark count one by one, yet a single read mark clears them all.
    return static_cast<int>(std::count_if(
        shown.begin(), shown.end(), [&marks](const AnnouncementView& a) { return !marks.contains(a.mark); }));
}

bool add_read_mark(AppSettings& settings, const QString& mark)
{
    if (settings_marks(settings).contains(mark))
        return false;
    const ordered_json* stored = stored_value(settings, keys::READ_ANNOUNCEMENTS);
    // Works on a copy of the whole list, so stored elements that read_marks skips are carried
    // along unchanged.
    ordered_json marks = stored && stored->is_array() ? *stored : ordered_json::array();
    marks.push_back(mark.toStdString());
    set_value(settings, keys::READ_ANNOUNCEMENTS, std::move(marks));
    return true;
}
