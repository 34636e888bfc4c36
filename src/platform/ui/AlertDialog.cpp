#include "AlertDialog.h"

#include "NameFit.h"
#include "Overlay.h"

#include "platform/Catalog.h"
#include "platform/Text.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <vector>

namespace brevanto {

namespace {

// What an alert shows of a title and a message of any length: its start, more than a box in the
// window holds. Laid out whole, a message of one megabyte-long character would hold the window.
constexpr qsizetype longestTitle = 300;
constexpr qsizetype longestMessage = 2000;
// What the labels hold before the box has its room: a line or two.
constexpr qsizetype firstShown = 80;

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
    // room holds of them.
    void setTexts(const QString &title, const QString &message)
    {
        m_title = title;
        m_message = message;
        m_fittedFor = {};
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
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            fitText();
    }

private:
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
        auto *title = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        auto *message = findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        QLabel *column = message && !m_message.isEmpty() ? message : title;
        if (!column || !layout())
            return;
        layout()->activate();
        const int chrome = width() - column->width();
        // Inside the window, whatever it says: the box never reaches past the window's margin.
        auto *overlay = qobject_cast<Overlay *>(parentWidget());
        const QSize room = overlay ? overlay->boxRoom() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const int widestBox = std::min(widest, room.width());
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
            if (message && !m_message.isEmpty()) {
                const int textRoom = std::max(1, fitFor.column - labelChrome(message));
                // The room the message has: the window's, less what the rest of the box takes.
                const int otherHeight = std::max(0, height() - message->height());
                const Fitted fitted = fittedMessage(m_message, message->font(), textRoom,
                                                    room.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : room.height() - otherHeight);
                message->setText(fitted.text);
                m_needed = std::max(m_needed, fitted.width + labelChrome(message));
            }
        }
        // At least what its buttons need, at most the window's room.
        const int boxWidth =
            std::min(qMax(layout()->totalMinimumSize().width(), qBound(narrowest, m_needed + chrome, widest)), room.width());
        const auto heightAt = [this, boxWidth] {
            return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(boxWidth)
                                                 : layout()->totalMinimumSize().height();
        };
        int boxHeight = heightAt();
        // A message still taller than the window holds is cut shorter, with "…", until the box
        // fits: its buttons stay in reach.
        for (qsizetype keep = text::graphemeCount(message ? message->text() : QString());
             message && boxHeight > room.height() && keep > 1;) {
            keep /= 2;
            message->setText(text::shortened(message->text(), keep));
            boxHeight = heightAt();
        }
        boxHeight = std::min(boxHeight, room.height());
        if (size() == QSize(boxWidth, boxHeight))
            return;
        setFixedSize(boxWidth, boxHeight);
        if (overlay)
            overlay->place();
    }

    // What a label's text has around it: its margins and the pixel or two a wrapped label keeps.
    static int labelChrome(const QLabel *label)
    {
        const QMargins margins = label->contentsMargins();
        return margins.left() + margins.right() + 2 * label->margin() + 2;
    }

    struct Fitted {
        QString text;
        int width = 0; // of its widest line, or the whole room when it wraps
    };

    // `text` as it shows wrapped in `width` pixels of `font`, `height` high: each word that no line
    // holds (a file's name written without spaces) cut to the line, "…" in its middle, its end
    // kept; and what follows the last line that shows left out, with "…". Laid out once.
    static Fitted fittedMessage(const QString &text, const QFont &font, int width, int height)
    {
        QString laid = text;
        laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(laid, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        struct Span {
            qsizetype from;
            qsizetype length;
        };
        std::vector<Span> tooWide;
        qsizetype shownEnd = laid.size();
        int widest = 0;
        bool wraps = false;
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (y + line.height() > height && y > 0) {
                shownEnd = line.textStart();
                break;
            }
            y += line.height();
            const qsizetype end = line.textStart() + line.textLength();
            if (end < laid.size() && laid.at(end - 1) != QChar::LineSeparator)
                wraps = true;
            if (line.naturalTextWidth() > width)
                tooWide.push_back({line.textStart(), line.textLength()});
            widest = std::max(widest, qCeil(line.naturalTextWidth()));
        }
        layout.endLayout();
        QString out = text.first(shownEnd);
        for (auto span = tooWide.rbegin(); span != tooWide.rend(); ++span) {
            qsizetype from = span->from;
            qsizetype to = span->from + span->length;
            while (to > from && out.at(to - 1).isSpace())
                --to;
            out.replace(from, to - from, NameFit::shortened(out.sliced(from, to - from), font, width, Qt::ElideMiddle));
        }
        if (shownEnd < text.size()) {
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            out += QChar(0x2026);
        }
        return {out, wraps ? width : std::min(widest, width)};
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
        if (auto *buttons = box->findChild<QDialogButtonBox *>())
            buttons->setOrientation(Qt::Vertical);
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
