#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <chrono>

// One upcoming or running event of a feed, its instants in UTC.
struct CalendarEvent
{
    QString title;
    std::chrono::sys_seconds start;
    std::chrono::sys_seconds end;

    bool operator==(const CalendarEvent&) const = default;
};

// Display key -> the events of that display's feed at its last fetch, sorted by start.
using EventsByMonitor = QMap<QString, QList<CalendarEvent>>;

Q_DECLARE_METATYPE(EventsByMonitor)
