/*
 * Lays out announcements as a header with a refresh button above a scrolling list of items. The
 * constructor works out each announcement's state from the read marks, and that state selects the
 * wrapping of the message, the link colour and which button make_item adds. Message markup is
 * checked before a label gets it. Clicks leave only as signals carrying the link or the mark; the
 * box does not change its own items, so a new read state shows only once a new box is built.
 */
#include "ui/announcement_box.h"

#include "settings/value_readers.h"
#include "ui/safe_rich_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The same grey is written out in message_text for the read state, so change both together.
const QString READ_COLOUR = QStringLiteral("#94a3b8");

// Wraps the message in the markup of its state. The message goes in as it stands, so text that
// must not act as markup has to be escaped before the call.
QString message_text(AnnouncementState state, const QString& message)
{
    switch (state) {
    case AnnouncementState::Read:
        return QStringLiteral("<span style='color: #94a3b8;'>【既読】") + message + QStringLiteral("</span>");
    case AnnouncementState::Important:
        return QStringLiteral("<span style='background-color: #ef4444; color: white;'>&nbsp;<b>重要</b>&nbsp;</span> "
                              "<b style='color: #dc2626;'>")
               + message + QStringLiteral("</b>");
    case AnnouncementState::New:
        return QStringLiteral("<span style='color: #f59e0b; font-weight: bold;'>【NEW!】</span> ") + message;
    case AnnouncementState::Plain: break;
    }
    return message;
}

QString link_colour(AnnouncementState state)
{
    switch (state) {
    case AnnouncementState::Read: return READ_COLOUR;
    case AnnouncementState::Important: return QStringLiteral("#f97316");
    case AnnouncementState::New:
    case AnnouncementState::Plain: break;
    }
    return QStringLiteral("#38bdf8");
}

// The message is markup from the service. Markup that would make the label load anything
// (a local file, or a device that never ends), or take long to lay out, is shown as its plain
// text instead.
QLabel* make_message_label(AnnouncementState state, const QString& message)
{
    QString text = message_text(state, message);
    Qt::TextFormat format = Qt::AutoText;
    // Cost is judged on the bare message, resource requests on the wrapped text that the label
    // would show. Text that Qt would not take for rich text skips both checks, since AutoText then
    // shows it literally.
    if (Qt::mightBeRichText(text) && (rich_text_is_costly(message) || rich_text_requests_resources(text))) {
        // The order matters: reduce to plain text, escape, then wrap. Escaping after wrapping
        // would show the state's own span tags as text.
        text = message_text(state, escape_html(rich_text_to_plain(message)));
        // The escaped text may hold entities but no tag, which AutoText can take for plain text;
        // "a &amp; b" would then appear with the entity spelled out.
        format = Qt::RichText;
    }
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("announcement_message"));
    label->setTextFormat(format);
    label->setText(text);
    label->setWordWrap(true);
    // Links in a message are never followed; only the item's button opens one.
    label->setOpenExternalLinks(false);
    // Without text interaction the label neither opens links nor reports clicks on them.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setStyleSheet(QStringLiteral("color: ") + (state == AnnouncementState::Read ? READ_COLOUR : "#334155")
                         + QStringLiteral("; font-size: 12px; line-height: 1.4; border: none;"));
    return label;
}

// A line one pixel high, coloured by `style`. It is created without a parent; the layout it is
// added to gives it one, and with that an owner.
QWidget* make_line(const QString& style)
{
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(style);
    return line;
}

} // namespace

AnnouncementBox::AnnouncementBox(const QList<AnnouncementView>& shown, const QStringList& read_marks, QWidget* parent)
    : QGroupBox(parent)
{
    setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; border: 1px solid #bae6fd; border-radius: 6px; "
                                 "margin-top: 10px; background-color: #f0f9ff; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("📢 お知らせ"));
    title->setStyleSheet(QStringLiteral("color: #0284c7; font-weight: bold; font-size: 13px; border: none;"));
    header->addWidget(title);
    header->addStretch();
    refresh_btn = new QPushButton;
    refresh_btn->setObjectName(QStringLiteral("refresh_btn"));
    refresh_btn->setCursor(Qt::PointingHandCursor);
    refresh_btn->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: transparent; color: #64748b; font-size: 11px; padding: 2px 6px; "
        "border: 1px solid #cbd5e1; border-radius: 4px; font-weight: bold; } "
        "QPushButton:hover { background-color: #e2e8f0; color: #334155; }"));
    // Gives the button its first text, so it has to come after refresh_btn is created.
    set_refreshing(false);
    connect(refresh_btn, &QPushButton::clicked, this, &AnnouncementBox::refresh_clicked);
    header->addWidget(refresh_btn);
    layout->addLayout(header);

    layout->addWidget(make_line(QStringLiteral("background-color: #bae6fd; margin-bottom: 5px;")));

    auto* scroll = new QScrollArea;
    // The content follows the width of the viewport, so long messages wrap instead of needing a
    // horizontal scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background-color: transparent; border: none; }"));
    scroll->setMaximumHeight(220);
    auto* content = new QWidget;
    content->setStyleSheet(QStringLiteral("background-color: transparent;"));
    auto* items = new QVBoxLayout(content);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Separators go only between items: three announcements get two lines.
        if (i > 0)
            items->addWidget(make_line(QStringLiteral("background-color: #bae6fd; margin: 5px 0;")));
        items->addWidget(make_item(shown[i], announcement_state(shown[i], read_marks)));
    }
    // Takes up the spare height, so a short list stays at the top.
    items->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll);
}

// Builds one item, whose button depends on link and state. With a link, the details button appears
// even when the item is read; without one, an unread item gets the mark-as-read button and a read
// item gets none.
QWidget* AnnouncementBox::make_item(const AnnouncementView& announcement, AnnouncementState state)
{
    auto* item = new QWidget;
    item->setObjectName(QStringLiteral("announcement_item"));
    auto* layout = new QVBoxLayout(item);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->addWidget(make_message_label(state, announcement.message));

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    QPushButton* button = nullptr;
    if (!announcement.url.isEmpty()) {
        button = new QPushButton(QStringLiteral("詳細はこちら"));
        button->setObjectName(QStringLiteral("announcement_link"));
        button->setStyleSheet(QStringLiteral("background-color: ") + link_colour(state)
                              + QStringLiteral("; color: white; border-radius: 4px; padding: 6px; font-weight: bold; "
                                               "margin-top: 5px; border: none;"));
        // Link and mark are captured by value, because `announcement` refers to an element of the
        // caller's list, which may be gone by the time of the click.
        connect(button, &QPushButton::clicked, this, [this, url = announcement.url, mark = announcement.mark] {
            emit link_clicked(url, mark);
        });
    } else if (state != AnnouncementState::Read) {
        button = new QPushButton(QStringLiteral("✔ 既読にする"));
        button->setObjectName(QStringLiteral("announcement_read"));
        button->setStyleSheet(QStringLiteral("background-color: #f1f5f9; color: #64748b; border: 1px solid #cbd5e1; "
                                             "border-radius: 4px; padding: 6px; font-weight: bold; margin-top: 5px;"));
        // The receiver may replace the whole box while this signal is being handled. It must
        // delete the old box later, not at once, since the captured mark is still in use here.
        connect(button, &QPushButton::clicked, this, [this, mark = announcement.mark] { emit read_clicked(mark); });
    }
    if (button) {
        button->setCursor(Qt::PointingHandCursor);
        actions->addWidget(button);
    }
    actions->addStretch();
    layout->addLayout(actions);
    return item;
}

// The button belongs to the box, so the pointer must not be kept after the box is rebuilt.
QPushButton* AnnouncementBox::refresh_button() const
{
    return refresh_btn;
}

// Text and enabled state change together, so a running refresh cannot be started again from this
// button. A new box starts as not refreshing, and whoever rebuilds it during a refresh must call
// this again.
void AnnouncementBox::set_refreshing(bool refreshing)
{
    refresh_btn->setText(refreshing ? QStringLiteral("更新中...") : QStringLiteral("↻ 更新"));
    refresh_btn->setEnabled(!refreshing);
}
