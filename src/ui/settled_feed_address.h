#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QLineEdit;

// The feed address a panel hands on while its field is typed in: the field's text once typing
// pauses for a second or the field loses the focus, and then only an address worth fetching or
// an empty one. Every edit refetches the feeds, so each partial address would be fetched.
class SettledFeedAddress final : public QObject
{
    Q_OBJECT

public:
    explicit SettledFeedAddress(QLineEdit* field);

    QString value() const;
    // The field's text as it stands, whatever it holds: after a load, and at Save.
    void settle_now();

signals:
    // The value changed after an edit.
    void settled();

private:
    void settle_if_fetchable();

    QLineEdit* field;
    QTimer pause;
    QString current;
};
