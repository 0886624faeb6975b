#pragma once

#include <QString>

// The units of an alert row, in the order of its unit list.
enum class ThresholdUnit
{
    seconds,
    minutes,
    hours,
};

struct SplitThreshold
{
    long long number;
    ThresholdUnit unit;
    bool operator==(const SplitThreshold&) const = default;
};

// The largest unit that divides the threshold: 5400 s is 90 minutes, 90 s stays 90 seconds,
// and 0 is 0 hours. The number is not clamped; the row's spin box does that.
SplitThreshold split_threshold(long long seconds);

long long unit_seconds(ThresholdUnit unit);

// "秒前", "分前", "時間前".
QString unit_label(ThresholdUnit unit);
