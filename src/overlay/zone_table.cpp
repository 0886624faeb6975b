/*
 * Turns a zone id and a moment into an offset from UTC, next to the list of choices that supplies
 * the ids. zone_offset_seconds finds the id's row in TZ_OFFSETS and asks the TableZoneRules it was
 * given for that row's QTimeZone; a valid one answers for the moment, an invalid one leaves the
 * row's fixed hours. The row number links TZ_OFFSETS to the cache inside TableZoneRules, which
 * fills on first use even through a const reference.
 */
#include "overlay/zone_table.h"

#include <QDateTime>

#include <cmath>
#include <utility>

// After the first two entries, each id needs a row in TZ_OFFSETS too; without one,
// zone_offset_seconds returns nothing for it.
const std::array<ZoneChoice, 31> TIMEZONES{{
    {"PCのローカル時刻 (標準)", "local"},
    {"⚙️ カスタム (時差手動設定)", "custom"},
    {"日本 / 東京 (JST UTC+9)", "Asia/Tokyo"},
    {"韓国 / ソウル (KST UTC+9)", "Asia/Seoul"},
    {"中国 / 北京・上海 (CST UTC+8)", "Asia/Shanghai"},
    {"香港 (HKT UTC+8)", "Asia/Hong_Kong"},
    {"台湾 / 台北 (CST UTC+8)", "Asia/Taipei"},
    {"シンガポール (SGT UTC+8)", "Asia/Singapore"},
    {"タイ / バンコク (ICT UTC+7)", "Asia/Bangkok"},
    {"ベトナム / ハノイ (ICT UTC+7)", "Asia/Ho_Chi_Minh"},
    {"インド / ニューデリー (IST UTC+5:30)", "Asia/Kolkata"},
    {"UAE / ドバイ (GST UTC+4)", "Asia/Dubai"},
    {"英国 / ロンドン (GMT/BST UTC+0/+1)", "Europe/London"},
    {"フランス / パリ (CET/CEST UTC+1/+2)", "Europe/Paris"},
    {"ドイツ / ベルリン (CET/CEST UTC+1/+2)", "Europe/Berlin"},
    {"イタリア / ローマ (CET/CEST UTC+1/+2)", "Europe/Rome"},
    {"トルコ / イスタンブール (TRT UTC+3)", "Europe/Istanbul"},
    {"米国東部 / ニューヨーク (EST/EDT UTC-5/-4)", "America/New_York"},
    {"米国中部 / シカゴ (CST/CDT UTC-6/-5)", "America/Chicago"},
    {"米国山岳部 / デンバー (MST/MDT UTC-7/-6)", "America/Denver"},
    {"米国太平洋 / ロサンゼルス (PST/PDT UTC-8/-7)", "America/Los_Angeles"},
    {"米国 / アラスカ (AKST/AKDT UTC-9/-8)", "America/Anchorage"},
    {"米国 / ハワイ (HST UTC-10)", "Pacific/Honolulu"},
    {"カナダ / バンクーバー (PST/PDT UTC-8/-7)", "America/Vancouver"},
    {"カナダ / トロント (EST/EDT UTC-5/-4)", "America/Toronto"},
    {"ブラジル / サンパウロ (BRT UTC-3)", "America/Sao_Paulo"},
    {"豪州 / シドニー (AEST/AEDT UTC+10/+11)", "Australia/Sydney"},
    {"豪州 / パース (AWST UTC+8)", "Australia/Perth"},
    {"ニュージーランド / オークランド (NZST/NZDT UTC+12/+13)", "Pacific/Auckland"},
    {"エジプト / カイロ (EEST UTC+3)", "Africa/Cairo"},
    {"協定世界時 (UTC+0)", "UTC"},
}};

const std::array<ZoneOffset, 29> TZ_OFFSETS{{
    {"Asia/Tokyo", 9},
    {"Asia/Seoul", 9},
    {"Asia/Shanghai", 8},
    {"Asia/Hong_Kong", 8},
    {"Asia/Taipei", 8},
    {"Asia/Singapore", 8},
    {"Asia/Bangkok", 7},
    {"Asia/Ho_Chi_Minh", 7},
    {"Asia/Kolkata", 5.5},
    {"Asia/Dubai", 4},
    {"Europe/London", 0},
    {"Europe/Paris", 1},
    {"Europe/Berlin", 1},
    {"Europe/Rome", 1},
    {"Europe/Istanbul", 3},
    {"America/New_York", -5},
    {"America/Chicago", -6},
    {"America/Denver", -7},
    {"America/Los_Angeles", -8},
    {"America/Anchorage", -9},
    {"Pacific/Honolulu", -10},
    {"America/Vancouver", -8},
    {"America/Toronto", -5},
    {"America/Sao_Paulo", -3},
    {"Australia/Sydney", 10},
    {"Australia/Perth", 8},
    {"Pacific/Auckland", 12},
    {"Africa/Cairo", 3},
    {"UTC", 0},
}};

namespace {

QTimeZone zone_named(std::string_view id)
{
    // The length is passed because a string_view need not end in a NUL; an id the system does not
    // know gives an invalid zone.
    return QTimeZone(QByteArray(id.data(), static_cast<qsizetype>(id.size())));
}

// Older names of two zones of the table. Qt's Windows backend takes its names from CLDR, which
// keeps these instead.
constexpr std::pair<std::string_view, std::string_view> OLDER_NAMES[]{
    {"Asia/Ho_Chi_Minh", "Asia/Saigon"},
    {"Asia/Kolkata", "Asia/Calcutta"},
};

} // namespace

TableZoneRules TableZoneRules::unknown_to_system()
{
    TableZoneRules rules;
    rules.ask_system = false;
    return rules;
}

const QTimeZone& TableZoneRules::of_row(std::size_t row) const
{
    // at() throws for a row outside the table, before TZ_OFFSETS[row] is read unchecked below.
    std::optional<QTimeZone>& zone = rows.at(row);
    if (zone)
        return *zone;
    // Stores an invalid zone first, so a failed lookup is remembered as well and the system is not
    // asked again for that row.
    zone.emplace();
    if (ask_system) {
        const std::string_view id = TZ_OFFSETS[row].zone_id;
        zone = zone_named(id);
        for (const auto& [name, older] : OLDER_NAMES) {
            // The older name is tried only after the current one failed: Asia/Kolkata, if unknown,
            // is looked up again as Asia/Calcutta.
            if (!zone->isValid() && name == id)
                zone = zone_named(older);
        }
    }
    return *zone;
}

std::optional<long long>
zone_offset_seconds(std::string_view zone_id, std::chrono::sys_seconds at, const TableZoneRules& rules)
{
    // 29 short comparisons: cheaper per render than building and probing a map.
    for (std::size_t row = 0; row < TZ_OFFSETS.size(); ++row) {
        if (TZ_OFFSETS[row].zone_id != zone_id)
            continue;
        if (const QTimeZone& zone = rules.of_row(row); zone.isValid())
            return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(at.time_since_epoch().count(), Qt::UTC));
        // The fixed offset ignores `at`: Asia/Kolkata gives 5.5 * 3600 = 19800, and
        // America/New_York gives -18000 in summer too, where its rules would give -14400.
        return std::llround(TZ_OFFSETS[row].hours * 3600.0);
    }
    return std::nullopt;
}
