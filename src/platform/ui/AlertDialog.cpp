#include "AlertDialog.h"

#include "Overlay.h"

#include "platform/Catalog.h"
#include "platform/Text.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace brevanto {

namespace {

// What an alert shows of a title and a message of any length: its start, more than a box in the
// window holds. Laid out whole, a message of one megabyte-long character would hold the window.
constexpr qsizetype longestTitle = 300;
constexpr qsizetype longestMessage = 2000;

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
        QLabel *column = message && !message->text().isEmpty() ? message : title;
        if (!column || !layout())
            return;
        layout()->activate();
        const int chrome = width() - column->width();
        int needed = 0;
        for (QLabel *label : {title, message}) {
            if (!label)
                continue;
            const QMargins margins = label->contentsMargins();
            for (const QString &line : label->text().split(QLatin1Char('\n')))
                needed = qMax(needed, label->fontMetrics().horizontalAdvance(line) + margins.left() + margins.right()
                                          + 2 * label->margin() + 2);
        }
        // Inside the window, whatever it says: the box never reaches past the window's margin.
        auto *overlay = qobject_cast<Overlay *>(parentWidget());
        const QSize room = overlay ? overlay->boxRoom() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const int boxWidth = std::min(qMax(width(), qBound(narrowest, needed + chrome, widest)), room.width());
        const auto heightAt = [this, boxWidth] {
            return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(boxWidth)
                                                 : layout()->totalMinimumSize().height();
        };
        int boxHeight = heightAt();
        // A message taller than the window holds (a name of a thousand characters) is cut shorter,
        // with "…", until the box fits: its buttons stay in reach.
        for (qsizetype keep = longestMessage; message && boxHeight > room.height() && keep > 1;) {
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

    bool m_noDefaultAnswer = false;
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
    box->setText(title);
    box->setInformativeText(message);
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        informative->setText(message);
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
