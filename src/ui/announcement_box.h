#pragma once

#include "online/announcements.h"

#include <QGroupBox>
#include <QList>
#include <QString>
#include <QStringList>

class QPushButton;

// The announcement box of the settings dialog's general tab: a header with the refresh
// button, then one item per announcement (newest first) with its message and at most one
// button, in a scroll area no taller than 220 pixels. It only shows and reports clicks; the
// dialog decides what they do and rebuilds the box.
class AnnouncementBox final : public QGroupBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnouncementBox)

public:
    AnnouncementBox(const QList<AnnouncementView>& shown, const QStringList& read_marks, QWidget* parent = nullptr);

    QPushButton* refresh_button() const;
    // "更新中..." and disabled while a manual refresh runs; "↻ 更新" and enabled otherwise.
    void set_refreshing(bool refreshing);

signals:
    void refresh_clicked();
    void link_clicked(const QString& url, const QString& mark);
    void read_clicked(const QString& mark);

private:
    QWidget* make_item(const AnnouncementView& announcement, AnnouncementState state);

    QPushButton* refresh_btn = nullptr;
};
