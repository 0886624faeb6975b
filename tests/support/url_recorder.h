#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Takes over QDesktopServices::openUrl for the life of the object: every URL the program asks
// the desktop to open, of the usual schemes and a few hostile ones, is recorded instead.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    UrlRecorder();
    ~UrlRecorder() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url);
};
