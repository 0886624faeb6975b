#pragma once

#include "settings/records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Bounds of what is kept and shown. The service sends a handful of short messages; these are far
// above that, and low enough that the settings dialog builds and lays out its box within a
// frame or two, whatever the reply.
// Entries kept of a reply (the newest, last received), and shown and counted of a stored list.
inline constexpr int MAX_ANNOUNCEMENTS = 10;
// Characters of a message shown; a longer one is cut there and ends in "…".
inline constexpr qsizetype MAX_SHOWN_MESSAGE_CHARS = 500;

// What the program reads from one entry of `announcements`. The entry itself stays in the
// settings exactly as received; this is only the view that the box and the badge use.
struct AnnouncementView
{
    QString mark; // the read mark: the text form of `id`, else the message
    QString message; // rich text, inserted unescaped; at most MAX_SHOWN_MESSAGE_CHARS and "…"
    QString url; // empty: no link
    bool important = false; // `badge_type` "IMPORTANT", or `is_new` the text "重要"
    bool marked_new = false; // `badge_type` "NEW", or `is_new` set
};

enum class AnnouncementState
{
    Read,
    Important,
    New,
    Plain,
};

// The text form of an id or a stored read mark: text unchanged, a whole number (also one
// stored as 7.0) in decimal digits, another number in its JSON form. Nothing for other types.
std::optional<QString> read_mark_text(const nlohmann::ordered_json& id);

// The view of one entry, or nothing when it cannot be read: an entry that is not a record, or
// whose `id`, `message` or `url` has a type no announcement carries. Null reads as missing.
std::optional<AnnouncementView> read_announcement(const nlohmann::ordered_json& entry);

// Whether the entry is meant for this user: `target` missing (or null), "全員", "有料" or
// "有料のみ".
bool passes_audience_filter(const nlohmann::ordered_json& entry);

// The readable entries of a stored `announcements` value that pass the audience filter,
// newest (last received) first, at most MAX_ANNOUNCEMENTS of them. Anything but a list gives
// none.
QList<AnnouncementView> shown_announcements(const nlohmann::ordered_json& announcements);

// The read marks of a stored `read_announcements` value, as text; entries of other types and
// anything but a list are ignored.
QStringList read_marks(const nlohmann::ordered_json& read_announcements);

AnnouncementState announcement_state(const AnnouncementView& announcement, const QStringList& marks);

// The shown announcements of `settings` whose read mark is not among its read marks.
int unread_count(const AppSettings& settings);

// Appends `mark` to the settings' `read_announcements` (made a list when it is missing or
// not one). False, and nothing changed, when the mark is already there.
bool add_read_mark(AppSettings& settings, const QString& mark);
