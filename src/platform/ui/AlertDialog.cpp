#include "AlertDialog.h"

#include "AppTheme.h"
#include "NameFit.h"
#include "Overlay.h"

#include "platform/Catalog.h"
#include "platform/Text.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <memory>
#include <vector>

namespace brevanto {

namespace {

// What an alert shows of a title and a message of any length: its start, more than a box in the
// window holds. Laid out whole, a message of one megabyte-long character would hold the window.
constexpr qsizetype longestTitle = 300;
constexpr qsizetype longestMessage = 2000;
// What the labels hold before the box has its room: a line or two.
constexpr qsizetype firstShown = 80;

const QString ellipsis = QStringLiteral("\u2026");

// An alert's message as it shows: laid out once for the box's room, its lines drawn from that one
// layout. A label lays its text out again at each question the box asks of it (its hints, its
// height at a width, each paint), and a line of colour emoji is measured glyph by glyph each time
// (a name of a thousand emoji sequences held the window for seconds at every opening).
class MessageText : public QWidget {
public:
    explicit MessageText(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("alert_message"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // `text` wrapped in `width` pixels, at most `height` high: each word no line holds (a file's
    // name written without spaces) cut to the line with "…" in its middle, its end kept, and what
    // follows the last line that shows left out, "…" after it. Lays out what the room holds of
    // it, once (twice when a word was too wide for a line). Returns the text as it shows.
    QString fit(const QString &text, int width, int height)
    {
        width = std::max(1, width);
        const QFontMetricsF metrics(font());
        const qreal ellipsisWidth = metrics.horizontalAdvance(ellipsis);
        QString laid = text;
        laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
        // A right-to-left message ends at the left: its last line leaves "…" room there.
        const bool rightToLeft = laid.isRightToLeft();
        for (int pass = 0; pass < 2; ++pass) {
            auto layout = std::make_unique<QTextLayout>(laid, font());
            // Kept shaped for drawing: a layout forgets its glyphs once laid out, and would shape
            // the text again at each paint.
            layout->setCacheEnabled(true);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout->setTextOption(option);
            std::vector<std::pair<qsizetype, qsizetype>> tooWide;
            int lines = 0;
            bool cut = false;
            bool wraps = false;
            qreal widest = 0;
            qreal y = 0;
            qreal lineHeight = metrics.height();
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                if (y + lineHeight > height && lines > 0) {
                    // Past the room: this line and the rest are never shown nor laid out.
                    cut = true;
                    line.setLineWidth(0);
                    line.setPosition(QPointF(0, -1e6));
                    break;
                }
                // The last line the room holds keeps room for "…" after it.
                const bool last = y + 2 * lineHeight > height;
                line.setLineWidth(last ? std::max<qreal>(1, width - ellipsisWidth) : width);
                line.setPosition(QPointF(last && rightToLeft ? ellipsisWidth : 0, y));
                y += line.height();
                lineHeight = line.height();
                ++lines;
                const qsizetype end = line.textStart() + line.textLength();
                if (end < laid.size() && laid.at(end - 1) != QChar::LineSeparator)
                    wraps = true;
                if (line.naturalTextWidth() > line.width())
                    tooWide.emplace_back(line.textStart(), line.textLength());
                widest = std::max(widest, line.naturalTextWidth());
            }
            layout->endLayout();
            if (!tooWide.empty() && pass == 0) {
                QString shorter = laid;
                for (auto span = tooWide.rbegin(); span != tooWide.rend(); ++span) {
                    qsizetype to = span->first + span->second;
                    while (to > span->first && shorter.at(to - 1).isSpace())
                        --to;
                    shorter.replace(span->first, to - span->first,
                                    NameFit::shortened(shorter.sliced(span->first, to - span->first), font(),
                                                       std::max<qreal>(1, width - ellipsisWidth), Qt::ElideMiddle));
                }
                laid = shorter;
                continue;
            }
            m_layout = std::move(layout);
            m_lines = lines;
            m_cut = cut;
            QString shown;
            if (lines > 0) {
                const QTextLine lastLine = m_layout->lineAt(lines - 1);
                shown = laid.first(lastLine.textStart() + lastLine.textLength());
            }
            if (cut) {
                while (!shown.isEmpty() && shown.back().isSpace())
                    shown.chop(1);
                shown += ellipsis;
            }
            shown.replace(QChar::LineSeparator, QLatin1Char('\n'));
            const QMargins margins = contentsMargins();
            m_textWidth = wraps ? width : std::min(qCeil(widest + (cut ? ellipsisWidth : 0)), width);
            m_size = QSize(m_textWidth + margins.left() + margins.right(), qCeil(y) + margins.top() + margins.bottom());
            setAccessibleName(shown);
            updateGeometry();
            update();
            return shown;
        }
        return {};
    }

    // The width its widest line takes, or the whole room when it wraps.
    int textWidth() const { return m_textWidth; }

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_layout)
            return;
        QPainter painter(this);
        painter.setPen(AppTheme::textSecondary());
        painter.setFont(font());
        const QPointF origin = contentsRect().topLeft();
        for (int i = 0; i < m_lines; ++i)
            m_layout->lineAt(i).draw(&painter, origin);
        if (m_cut && m_lines > 0) {
            const QTextLine last = m_layout->lineAt(m_lines - 1);
            // After the line's end, on the side its text ends.
            const bool rightToLeft = m_layout->text().isRightToLeft();
            const qreal x = rightToLeft ? last.x() + last.width() - last.naturalTextWidth()
                                              - QFontMetricsF(font()).horizontalAdvance(ellipsis)
                                        : last.x() + last.naturalTextWidth();
            painter.drawText(origin + QPointF(x, last.y() + last.ascent()), ellipsis);
        }
    }

private:
    std::unique_ptr<QTextLayout> m_layout;
    int m_lines = 0;
    bool m_cut = false;
    int m_textWidth = 0;
    QSize m_size;
};

// An alert as wide as its text needs, within bounds, as the desktop's own alerts are: a short
// message stays on one line, a long one wraps at the widest. (A message box sizes itself to its
// title and buttons, and lets the message wrap after a word or two.)
class AlertBox : public QMessageBox {
public:
    static constexpr int narrowest = 280;
    static constexpr int widest = 480;

    using QMessageBox::QMessageBox;

    // A question whose answers all do something (no safe one among them): none is pressed by
    // Return, and none has the keyboard as the box opens.
    void setNoDefaultAnswer(bool none) { m_noDefaultAnswer = none; }
    // The title and the message, whole (as far as an alert takes them); the box shows what its
    // room holds of them. The message is drawn by the box's own MessageText; Qt's label for it
    // stays hidden and holds the text as it shows (what the box tells of its message).
    void setTexts(const QString &title, const QString &message)
    {
        m_title = title;
        m_message = message;
        m_fittedFor = {};
        if (auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
            if (!m_messageText) {
                m_messageText = new MessageText(this);
                m_messageText->setContentsMargins(label->contentsMargins());
                m_messageText->setFont(label->font());
            }
            quietLabel(label);
            label->hide();
            placeMessageText();
        }
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (m_noDefaultAnswer)
            dropDefaultAnswer();
        fitText();
    }
    bool event(QEvent *event) override
    {
        const bool handled = QMessageBox::event(event);
        // The box sizes itself again each time it lays itself out (the pointer over a button
        // restyles it, and that asks for a new layout): the text keeps the width it needs.
        if (event->type() == QEvent::LayoutRequest)
            fitText();
        return handled;
    }
    void changeEvent(QEvent *event) override
    {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
            // A new style gives the message's label back its text handling, and its layout back.
            if (auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")); label && m_messageText) {
                quietLabel(label);
                m_messageText->setFont(label->font());
                placeMessageText();
            }
            fitText();
        }
    }

private:
    // The hidden label takes its text as plain text kept, never laid out (selectable text would
    // lay it out in a document at each change).
    static void quietLabel(QLabel *label)
    {
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setTextFormat(Qt::PlainText);
    }

    // The message's own view stands where the box puts the label (the box makes its layout anew
    // when its icon or its style changes).
    void placeMessageText()
    {
        auto *grid = qobject_cast<QGridLayout *>(layout());
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        if (!grid || !label || !m_messageText || grid->indexOf(m_messageText) >= 0)
            return;
        const int at = grid->indexOf(label);
        if (at < 0)
            return;
        int row = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        grid->addWidget(m_messageText, row, column, rowSpan, columnSpan, Qt::AlignTop | Qt::AlignLeading);
        m_messageText->show();
    }

    void dropDefaultAnswer()
    {
        // Qt's button box makes its first accepting button the default as it shows (the first
        // category of a report, "Edit" of a record's options): Return on the box would press it.
        for (QPushButton *button : findChildren<QPushButton *>()) {
            button->setDefault(false);
            if (button->hasFocus())
                setFocus(Qt::OtherFocusReason);
        }
    }

    void fitText()
    {
        // Runs after the box has sized itself (it does on every show and style change).
        placeMessageText();
        auto *title = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        MessageText *message = label && m_messageText && !m_message.isEmpty() ? m_messageText.data() : nullptr;
        if (!title || !layout())
            return;
        layout()->activate();
        // Inside the window, whatever it says: the box never reaches past the window's margin.
        auto *overlay = qobject_cast<Overlay *>(parentWidget());
        const QSize room = overlay ? overlay->boxRoom() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const int widestBox = std::min(widest, room.width());
        // The box around the text column (its margins, the icon, the indent): the title's label
        // spans the column.
        const int chrome = width() - title->width();
        // What the texts show in this room, found once for it (not at each of the box's layouts:
        // a name of a thousand emoji takes a good part of a second to lay out each time).
        const Room fitFor{widestBox - chrome, room.height(), title ? title->font() : QFont(),
                          message ? message->font() : QFont()};
        if (!(fitFor == m_fittedFor)) {
            m_fittedFor = fitFor;
            m_needed = 0;
            if (title) {
                const int textRoom = fitFor.column - labelChrome(title);
                const QString shown = NameFit::shortened(m_title, title->font(), std::max(1, textRoom), Qt::ElideMiddle);
                title->setText(shown);
                m_needed = std::max(m_needed, NameFit::width(shown, title->font()) + labelChrome(title));
            }
            if (message) {
                // The room the message has: the window's, less what the rest of the box takes.
                const int otherHeight = std::max(0, height() - message->height());
                fitMessage(fitFor.column, room.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : room.height() - otherHeight);
            }
        }
        // At least what its buttons need, at most the window's room.
        const auto boxWidth = [&] {
            return std::min(qMax(layout()->totalMinimumSize().width(), qBound(narrowest, m_needed + chrome, widest)),
                            room.width());
        };
        const auto heightAt = [this](int width) {
            return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                 : layout()->totalMinimumSize().height();
        };
        int boxHeight = heightAt(boxWidth());
        // A message still taller than the window holds is cut shorter, with "…", until the box
        // fits: its buttons stay in reach.
        if (message && boxHeight > room.height()) {
            const int over = boxHeight - room.height();
            const QMargins margins = message->contentsMargins();
            fitMessage(fitFor.column, std::max(1, message->sizeHint().height() - margins.top() - margins.bottom() - over));
            layout()->invalidate();
            boxHeight = heightAt(boxWidth());
        }
        boxHeight = std::min(boxHeight, room.height());
        const int finalWidth = boxWidth();
        if (size() == QSize(finalWidth, boxHeight))
            return;
        setFixedSize(finalWidth, boxHeight);
        if (overlay)
            overlay->place();
    }

    // Lays the message out in `column` pixels (its view's margins included), `height` high, and
    // hands what shows of it to the hidden label.
    void fitMessage(int column, int height)
    {
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        const QMargins margins = m_messageText->contentsMargins();
        const int textRoom = std::max(1, column - margins.left() - margins.right() - 2);
        const QString shown = m_messageText->fit(m_message, textRoom, std::max(1, height - margins.top() - margins.bottom()));
        if (label)
            label->setText(shown);
        m_messageText->adjustSize();
        m_needed = std::max(m_needed, m_messageText->textWidth() + margins.left() + margins.right() + 2);
    }

    // What a label's text has around it: its margins and the pixel or two a wrapped label keeps.
    static int labelChrome(const QLabel *label)
    {
        const QMargins margins = label->contentsMargins();
        return margins.left() + margins.right() + 2 * label->margin() + 2;
    }

    struct Room {
        int column = -1;
        int height = -1;
        QFont titleFont;
        QFont messageFont;
        bool operator==(const Room &other) const
        {
            return column == other.column && height == other.height && titleFont == other.titleFont
                && messageFont == other.messageFont;
        }
    };

    bool m_noDefaultAnswer = false;
    QString m_title;
    QString m_message;
    QPointer<MessageText> m_messageText;
    Room m_fittedFor;
    int m_needed = 0;
};

QMessageBox *present(QWidget *parent, const QString &wholeTitle, const QString &wholeMessage,
                     QList<AlertAction> actions, QMessageBox::Icon icon)
{
    const QString title = text::shortened(wholeTitle, longestTitle);
    const QString message = text::shortened(wholeMessage, longestMessage);
    // Titles and messages carry names from the service and file names: plain text, always. The
    // box's own format reaches only its first label; the message's label is made by
    // setInformativeText with Qt's guess (and open links), so it is set to plain text right after.
    auto *box = new AlertBox(icon, QString(), QString(), QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    // The title is the box's first line (a box inside the window has no title bar), the message
    // the line under it.
    // Until the box knows its room (as it shows), its labels hold the texts' start: the box's own
    // first sizing lays them out several times, and a long name would hold the window for it.
    box->setText(text::shortened(title, firstShown));
    box->setInformativeText(text::shortened(message, firstShown));
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        informative->setText(text::shortened(message, firstShown));
    }
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setOpenExternalLinks(false);
    if (actions.isEmpty())
        actions.append({L("alert_ok"), AlertAction::Role::Cancel});
    const bool safeAnswer = actions.size() == 1
                            || std::any_of(actions.cbegin(), actions.cend(), [](const AlertAction &action) {
                                   return action.role == AlertAction::Role::Preferred;
                               });
    box->setNoDefaultAnswer(!safeAnswer);
    box->setTexts(title, message);

    for (const AlertAction &action : actions) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (action.role == AlertAction::Role::Cancel)
            role = QMessageBox::RejectRole;
        else if (action.role == AlertAction::Role::Destructive)
            role = QMessageBox::DestructiveRole;
        QPushButton *button = box->addButton(action.title, role);
        button->setProperty("destructive", action.role == AlertAction::Role::Destructive);
        if (action.role == AlertAction::Role::Cancel)
            box->setEscapeButton(button);
        // An alert that only tells something is answered by Return too; one that asks leaves the
        // choice to a click or the button's own key, unless one answer is the safe one.
        if (actions.size() == 1 || action.role == AlertAction::Role::Preferred)
            box->setDefaultButton(button);
        const auto handler = action.handler;
        // The box is the context: a button of a box already gone calls nothing.
        QObject::connect(button, &QPushButton::clicked, box, [handler] {
            if (handler)
                handler();
        });
    }
    // More than two choices stand one under the other, each as wide as the box, so that none is cut.
    if (actions.size() > 2) {
        if (auto *buttons = box->findChild<QDialogButtonBox *>()) {
            buttons->setOrientation(Qt::Vertical);
            // A column of buttons and each push button in it keep their own width unless they may
            // grow.
            buttons->setSizePolicy(QSizePolicy::Expanding, buttons->sizePolicy().verticalPolicy());
            for (QAbstractButton *button : buttons->buttons())
                button->setSizePolicy(QSizePolicy::Expanding, button->sizePolicy().verticalPolicy());
        }
    }
    if (Overlay::host(box)) {
        box->show();
    } else {
        box->setWindowModality(Qt::WindowModal);
        box->open();
    }
    return box;
}

} // namespace

QMessageBox *AlertDialog::alert(QWidget *parent, const QString &title, const QString &message,
                                QList<AlertAction> actions)
{
    return present(parent, title, message, std::move(actions), QMessageBox::NoIcon);
}

QMessageBox *AlertDialog::confirmation(QWidget *parent, const QString &title, const QString &message,
                                       QList<AlertAction> actions)
{
    return present(parent, title, message, std::move(actions), QMessageBox::Question);
}

} // namespace brevanto
