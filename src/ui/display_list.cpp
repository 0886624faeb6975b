/*
 * Turns the platform's screen list into combo box entries and finds the entry that stands for a
 * stored display choice. Both lists carry a screen's zero-based index as decimal text, the form
 * primary_display_key also gives, so monitor_choice_index can match keys by plain string
 * comparison. The number shown to the user is one higher than the key.
 */
#include "ui/display_list.h"

#include "settings/setting_keys.h"
#include "settings/value_readers.h"

QString primary_display_key(int primary_index)
{
    return QString::number(primary_index < 0 ? 0 : primary_index);
}

QString screen_model_name(const ScreenDescription& screen, bool primary)
{
    if (!screen.model.isEmpty())
        return screen.model;
    if (primary)
        return QStringLiteral("内部ディスプレイ");
    // Windows names its displays "\\.\DISPLAY2".
    return QString(screen.name).remove(QStringLiteral("\\\\.\\"));
}

QList<ChoiceEntry> monitor_choice_entries(const QList<ScreenDescription>& screens, int primary_index)
{
    QList<ChoiceEntry> entries{{QStringLiteral("すべてのディスプレイに同時表示"), QStringLiteral("all")}};
    for (int i = 0; i < screens.size(); ++i) {
        // With a primary index of -1 no screen matches, so none is marked.
        const bool primary = i == primary_index;
        QString text = QStringLiteral("ディスプレイ %1: %2").arg(i + 1).arg(screen_model_name(screens[i], primary));
        if (primary)
            text += QStringLiteral(" (メイン)");
        entries.append({text, QString::number(i)});
    }
    return entries;
}

QList<ChoiceEntry> edited_display_entries(const QList<ScreenDescription>& screens, int primary_index)
{
    QList<ChoiceEntry> entries;
    for (int i = 0; i < screens.size(); ++i) {
        const QString model = screen_model_name(screens[i], i == primary_index);
        entries.append(
            {QStringLiteral("📺 編集する画面: ディスプレイ %1 (%2)").arg(i + 1).arg(model), QString::number(i)});
    }
    return entries;
}

int monitor_choice_index(const AppSettings& settings, const QList<ChoiceEntry>& entries, const QString& primary_key)
{
    const nlohmann::ordered_json* stored = stored_value(settings, keys::MONITOR);
    QString wanted;
    if (!stored || *stored == "primary") {
        wanted = primary_key;
    } else if (*stored == "all") {
        wanted = QStringLiteral("all");
    } else if (const std::optional<long long> n = read_whole_number(*stored)) {
        // A stored 1 becomes "1", which finds the entry shown as ディスプレイ 2.
        wanted = QString::number(*n);
    }
    const auto index_of = [&entries](const QString& data) {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].data == data)
                return i;
        }
        return -1;
    };
    // `wanted` stays empty for a value of another kind, which goes straight to the primary key. A
    // stored 3 with two screens gives "3", finds nothing and ends there too: for key "0" that is
    // index 1, after the "all" entry.
    const int index = wanted.isEmpty() ? -1 : index_of(wanted);
    return index >= 0 ? index : index_of(primary_key);
}
