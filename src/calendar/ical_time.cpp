#include "calendar/ical_time.h"

#include <QDateTime>

#include <limits>
#include <utility>

namespace {

using namespace std::chrono;

constexpr seconds JAPAN_OFFSET = hours{9};
// Wider than any offset a zone has had, so every instant that can show a given wall time lies
// within one day of it.
constexpr qint64 DAY = 86400;
constexpr qsizetype LONGEST_ZONE_ID = 64;

QDateTime utc_at(qint64 seconds_since_epoch)
{
    return QDateTime::fromSecsSinceEpoch(seconds_since_epoch, Qt::UTC);
}

// Letters, digits, '_', '+', '-' in components joined by single slashes. The tz backend opens the
// file the id names, so a TZID from a feed must not be able to climb out of the zone database.
bool is_plain_zone_id(QStringView id)
{
    if (id.isEmpty() || id.size() > LONGEST_ZONE_ID || id.front() == u'/' || id.back() == u'/')
        return false;
    QChar previous;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'
                           || u == u'+' || u == u'-' || u == u'/';
        if (!plain || (u == u'/' && previous == u'/'))
            return false;
        previous = c;
    }
    return true;
}

} // namespace

QStringView tzid_parameter(QStringView parameters)
{
    qsizetype at = 0;
    while (at < parameters.size()) {
        // One parameter: NAME=value, the value possibly quoted (and then holding semicolons).
        qsizetype stop = at;
        bool quoted = false;
        while (stop < parameters.size() && (quoted || parameters[stop] != u';')) {
            if (parameters[stop] == u'"')
                quoted = !quoted;
            ++stop;
        }
        const QStringView parameter = parameters.mid(at, stop - at);
        const qsizetype equals = parameter.indexOf(u'=');
        if (equals >= 0 && parameter.first(equals).trimmed().compare(u"TZID", Qt::CaseInsensitive) == 0) {
            QStringView value = parameter.sliced(equals + 1).trimmed();
            if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
                value = value.sliced(1, value.size() - 2);
            return value.trimmed();
        }
        at = stop + 1;
    }
    return {};
}

QTimeZone zone_for_tzid(QStringView tzid)
{
    tzid = tzid.trimmed();
    if (tzid.isEmpty() || tzid.size() > LONGEST_ZONE_ID)
        return {};
    // Windows names ("W. Europe Standard Time") come from Outlook and Exchange feeds.
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(tzid.toUtf8());
    if (!iana.isEmpty())
        return QTimeZone(iana);
    if (!is_plain_zone_id(tzid))
        return {};
    QTimeZone zone(tzid.toLatin1());
    return zone.isValid() ? zone : QTimeZone();
}

sys_seconds wall_time_in_zone(sys_seconds wall, const QTimeZone& zone)
{
    if (!zone.isValid())
        return wall;
    // QDateTime is no help here: it takes the later of a repeated time and marks a skipped time
    // invalid. Walk the zone's periods around the wall time instead, oldest first: the first
    // period that shows it gives its first occurrence, and a period whose wall clock starts after
    // it means it was skipped, so the offset of the period before applies.
    const qint64 local = wall.time_since_epoch().count();
    qint64 period_start = local - DAY;
    int offset = zone.offsetFromUtc(utc_at(period_start));
    qint64 before_gap = local - offset;
    while (true) {
        const qint64 candidate = local - offset;
        if (candidate < period_start)
            return sys_seconds{seconds{before_gap}};
        const QTimeZone::OffsetData next = zone.nextTransition(utc_at(period_start));
        const bool is_last = !next.atUtc.isValid() || next.atUtc.toSecsSinceEpoch() > local + DAY;
        const qint64 period_end = is_last ? std::numeric_limits<qint64>::max() : next.atUtc.toSecsSinceEpoch();
        if (candidate < period_end)
            return sys_seconds{seconds{candidate}};
        before_gap = candidate;
        period_start = period_end;
        offset = next.offsetFromUtc;
    }
}

ZoneRules::ZoneRules(QTimeZone of)
    : zone(std::move(of))
{
}

bool ZoneRules::is_valid() const
{
    return zone.isValid();
}

ZoneRules::Span ZoneRules::span_at(qint64 instant)
{
    for (const Span& span : spans) {
        if (span.from <= instant && instant < span.to)
            return span;
    }
    Span span{
        std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), zone.offsetFromUtc(utc_at(instant))};
    if (zone.hasTransitions()) {
        const QTimeZone::OffsetData next = zone.nextTransition(utc_at(instant));
        if (next.atUtc.isValid())
            span.to = next.atUtc.toSecsSinceEpoch();
        const QTimeZone::OffsetData previous = zone.previousTransition(utc_at(instant + 1));
        if (previous.atUtc.isValid())
            span.from = previous.atUtc.toSecsSinceEpoch();
        if (span.from > instant || span.to <= instant)
            return span; // transitions the database cannot place: not kept, so asked again next time
    }
    spans.push_back(span);
    return span;
}

sys_seconds ZoneRules::to_utc(sys_seconds wall)
{
    if (!zone.isValid())
        return wall;
    const qint64 local = wall.time_since_epoch().count();
    // Every instant that can show `local` lies within a day of it. When a known span holds the
    // candidate with two days to spare, no change of offset is near: the candidate is the answer.
    for (const Span& span : spans) {
        const qint64 candidate = local - span.offset;
        if (span.from <= candidate - 2 * DAY && candidate + 2 * DAY < span.to)
            return sys_seconds{seconds{candidate}};
    }
    const sys_seconds found = wall_time_in_zone(wall, zone);
    span_at(found.time_since_epoch().count());
    return found;
}

sys_seconds ZoneRules::to_wall(sys_seconds instant)
{
    if (!zone.isValid())
        return instant;
    return instant + seconds{span_at(instant.time_since_epoch().count()).offset};
}

IcalTimeResolver::IcalTimeResolver(QTimeZone local_zone)
    : machine_zone(std::move(local_zone))
{
}

ZoneRules* IcalTimeResolver::zone_of(QStringView tzid)
{
    const QString key = tzid.toString();
    auto found = tzid_zones.find(key);
    if (found == tzid_zones.end()) {
        QTimeZone zone = zone_for_tzid(tzid);
        found = tzid_zones.emplace(key, zone.isValid() ? std::make_unique<ZoneRules>(std::move(zone)) : nullptr).first;
    }
    return found->second.get();
}

ZoneRules* IcalTimeResolver::zone_for(QStringView value, QStringView parameters, bool& japan)
{
    japan = false;
    if (value.contains(u'Z', Qt::CaseInsensitive))
        return nullptr;
    if (parameters.contains(u"Tokyo") || parameters.contains(u"JST") || parameters.contains(u"Japan")) {
        japan = true;
        return nullptr;
    }
    const QStringView tzid = tzid_parameter(parameters);
    if (!tzid.isEmpty()) {
        if (ZoneRules* zone = zone_of(tzid))
            return zone;
    }
    return &machine_zone;
}

sys_seconds IcalTimeResolver::to_utc(sys_seconds wall, QStringView value, QStringView parameters)
{
    bool japan = false;
    ZoneRules* zone = zone_for(value, parameters, japan);
    if (!zone)
        return japan ? wall - JAPAN_OFFSET : wall;
    return zone->to_utc(wall);
}

sys_seconds IcalTimeResolver::to_wall(sys_seconds instant, QStringView value, QStringView parameters)
{
    bool japan = false;
    ZoneRules* zone = zone_for(value, parameters, japan);
    if (!zone)
        return japan ? instant + JAPAN_OFFSET : instant;
    return zone->to_wall(instant);
}
