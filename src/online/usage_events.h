#pragma once

#include "online/http_client.h"
#include "settings/records.h"

#include <QString>
#include <QUrl>

#include <chrono>

class BackgroundTasks;

// The usage-event settings fixed when the program is built.
struct UsageEventService
{
    bool enabled = false; // GA4_ENABLE_TRACKING
    QString measurement_id; // GA4_MEASUREMENT_ID
    QString api_secret; // GA4_API_SECRET
    QString endpoint; // the collection service's base address, e.g. "https://host"
    QString app_version; // APP_VERSION
    std::chrono::milliseconds timeout{5000};
};

// Events are sent only with the switch on and both the measurement id and the secret set.
bool usage_events_enabled(const UsageEventService& service);

// The event body: client id (a fresh one when the settings hold none), app version, and a few
// settings of display "0", in this member order, with the texts and numbers the collection
// service is given.
nlohmann::ordered_json
usage_event_body(const AppSettings& settings, const QString& event_name, const QString& app_version);

// endpoint + "/mp/collect?measurement_id=<id>&api_secret=<secret>", both inserted as they are.
QUrl usage_event_url(const UsageEventService& service);

HttpRequest usage_event_request(const UsageEventService& service, const nlohmann::ordered_json& body);

// Reads the settings file (on the calling thread, as every settings read, and without writing
// anything) and hands the finished request to a background task, whose reply and errors are
// ignored. Does nothing, and starts no task, when events are off or the file cannot be read.
// True when a task was started.
bool send_usage_event(const UsageEventService& service,
                      const QString& settings_path,
                      const QString& event_name,
                      BackgroundTasks& tasks);
