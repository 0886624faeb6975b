#pragma once

#include "settings/records.h"

#include <QList>
#include <QString>

// What the dialog's two display lists show of a screen, as the platform reports it.
struct ScreenDescription
{
    QString model;
    QString name;
};

// One entry of a combo box: the text shown and the data stored.
struct ChoiceEntry
{
    QString text;
    QString data;
    bool operator==(const ChoiceEntry&) const = default;
};

// The primary display key: the primary screen's index as decimal text, "0" when it is not listed.
QString primary_display_key(int primary_index);

// The model the platform reports; without one, "内部ディスプレイ" for the primary screen and the
// screen's name without its "\\.\" device prefix for any other.
QString screen_model_name(const ScreenDescription& screen, bool primary);

// The general tab's display choice: every display at once, then one entry per screen with
// its display key as data, the primary one marked " (メイン)". `primary_index` is -1 when the
// primary screen is not in the list.
QList<ChoiceEntry> monitor_choice_entries(const QList<ScreenDescription>& screens, int primary_index);

// The display tab's selector: one entry per screen, data its display key.
QList<ChoiceEntry> edited_display_entries(const QList<ScreenDescription>& screens, int primary_index);

// The entry of `entries` that stands for the stored `monitor` value: "primary" or a missing value
// picks the primary display key, "all" the first entry, and a value that reads as a whole number
// that display's key, so the list shows the display the overlay is on. Anything else, or a key
// no entry carries (a display since unplugged), shows on the primary display, so its entry
// stands for it; -1 only when there is no such entry either.
int monitor_choice_index(const AppSettings& settings, const QList<ChoiceEntry>& entries, const QString& primary_key);
