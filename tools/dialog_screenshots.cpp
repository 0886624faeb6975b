// Screenshots of the settings dialog with every section open, for looking at the layout.
// Run through tools/dialog_screenshots.sh, which builds this and runs it under Xvfb.
#include "settings/setting_keys.h"
#include "ui/collapsible_box.h"
#include "ui/monitor_config_widget.h"
#include "ui/settings_dialog.h"
#include "ui/settings_host.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <cstdio>

namespace {

class NoHost : public SettingsHost
{
public:
    void apply_preview(const AppSettings&) override
    {
    }
    void adopt_announcements(const nlohmann::ordered_json&, const nlohmann::ordered_json&) override
    {
    }
    QString settings_path() const override
    {
        return {};
    }
    void update_autostart(bool) override
    {
    }
    // No service to ask: the announcement box stays as the settings leave it.
    void start_announcement_fetch(QObject*, AnnouncementsDelivery) override
    {
    }
};

// A display record that shows every kind of row: a custom zone with its stepper, a long label,
// countdowns switched on with an address.
MonitorSettings sample_record()
{
    using nlohmann::ordered_json;
    MonitorSettings record = DEFAULT_MONITOR_SETTINGS;
    record["clocks"] = ordered_json::array({
        ordered_json{{"label", "日本"}, {"timezone", "local"}, {"offset_hours", 0}, {"show_date", true}},
        ordered_json{
            {"label", "New York"}, {"timezone", "America/New_York"}, {"offset_hours", 0}, {"show_date", false}},
        ordered_json{{"label", "基地"}, {"timezone", "custom"}, {"offset_hours", -5}, {"show_date", true}},
    });
    record["enable_countdown"] = true;
    record["ical_url"] = "https://calendar.example.org/basic.ics";
    return record;
}

bool save(QWidget* widget, const QString& path)
{
    QCoreApplication::processEvents();
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    AppSettings settings = DEFAULT_SETTINGS;
    settings["hover_fade"] = true;
    settings["monitors"]["0"] = sample_record();
    NoHost host;
    SettingsDialog dialog(host, settings);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    for (CollapsibleBox* box : dialog.findChildren<CollapsibleBox*>())
        box->toggle_button->click();

    bool ok = save(&dialog, out + QStringLiteral("/general.png"));
    dialog.show_tab(1);
    ok = save(&dialog, out + QStringLiteral("/display_top.png")) && ok;
    // The whole panel, past what the scroll area shows at once.
    ok = save(dialog.display_panels().first(), out + QStringLiteral("/display_panel_full.png")) && ok;
    auto* scroll = dialog.findChild<QScrollArea*>();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ok = save(&dialog, out + QStringLiteral("/display_bottom.png")) && ok;
    return ok ? 0 : 1;
}
