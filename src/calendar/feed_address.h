#pragma once

#include "settings/records.h"

#include <QString>

// The feed address of a display: `ical_url` trimmed, else the first non-blank text entry of a
// list `ical_urls`, untrimmed; empty when there is none. A non-text `ical_url` reads as blank.
// The worker fetches this address and the dialog shows it, so both read it here.
QString feed_url(const MonitorSettings& monitor);

// "webcal://" (exactly, in lower case) becomes "https://"; anything else is left alone.
QString rewrite_webcal(const QString& url);
