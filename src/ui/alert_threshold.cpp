/*
 * Converts between a threshold in seconds and the number and unit that an alert row shows.
 */
#include "ui/alert_threshold.h"

SplitThreshold split_threshold(long long seconds)
{
    // Hours go first, because a multiple of 3600 also divides by 60: 7200 is 2 hours, not 120
    // minutes.
    if (seconds % 3600 == 0)
        return {seconds / 3600, ThresholdUnit::hours};
    if (seconds % 60 == 0)
        return {seconds / 60, ThresholdUnit::minutes};
    return {seconds, ThresholdUnit::seconds};
}

long long unit_seconds(ThresholdUnit unit)
{
    switch (unit) {
    case ThresholdUnit::hours: return 3600;
    case ThresholdUnit::minutes: return 60;
    case ThresholdUnit::seconds: break;
    }
    return 1;
}

QString unit_label(ThresholdUnit unit)
{
    switch (unit) {
    case ThresholdUnit::hours: return QStringLiteral("時間前");
    case ThresholdUnit::minutes: return QStringLiteral("分前");
    case ThresholdUnit::seconds: break;
    }
    return QStringLiteral("秒前");
}
