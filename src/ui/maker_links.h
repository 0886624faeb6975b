#pragma once

#include <QString>
#include <QUrl>

// The three links under the dialog's tabs: home page, other tools, contact mail. An empty
// address or page leaves its link out.
struct MakerLinks
{
    QString home_url;
    QString home_caption; // empty: the home page's host name
    QString tools_url;
    QString contact_address;
    QString mail_subject;
};

// The links this build was configured with (CMake cache variables VELTRINO_HOME_URL and so on).
MakerLinks configured_maker_links();

// "mailto:" the address with the subject filled in, percent-encoded.
QUrl contact_mail_url(const QString& address, const QString& subject);

// The rich text of the link line: the links that have a target, separated by " | ", drawn in
// #3b82f6 without underline; empty when none has one, and the dialog then shows no line.
// Addresses and captions are escaped.
QString link_line_html(const MakerLinks& links);
