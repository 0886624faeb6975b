/*
 * Turns the stream of edits in a line edit into settled values. Each text change restarts a
 * one-shot timer, and its timeout or the end of editing runs the same check, which alone emits the
 * signal.
 */
#include "ui/settled_feed_address.h"

#include "calendar/feed_address.h"

#include <QLineEdit>

namespace {

constexpr int TYPING_PAUSE_MS = 1000;

} // namespace

SettledFeedAddress::SettledFeedAddress(QLineEdit* edited_field)
    : QObject(edited_field)
    , field(edited_field)
    , current(edited_field->text())
{
    pause.setSingleShot(true);
    pause.setInterval(TYPING_PAUSE_MS);
    connect(field, &QLineEdit::textChanged, &pause, qOverload<>(&QTimer::start));
    connect(&pause, &QTimer::timeout, this, &SettledFeedAddress::settle_if_fetchable);
    connect(field, &QLineEdit::editingFinished, this, &SettledFeedAddress::settle_if_fetchable);
}

QString SettledFeedAddress::value() const
{
    return current;
}

void SettledFeedAddress::settle_now()
{
    pause.stop();
    current = field->text();
}

void SettledFeedAddress::settle_if_fetchable()
{
    pause.stop();
    const QString text = field->text();
    // Losing the focus after the pause has already settled this text ends here, so one edit is not
    // announced twice.
    if (text == current || !(text.trimmed().isEmpty() || is_fetchable_feed_url(text)))
        return;
    // Stored before the signal, so a slot that calls value() gets the new text.
    current = text;
    emit settled();
}
