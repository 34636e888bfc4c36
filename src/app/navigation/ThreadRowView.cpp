#include "ThreadRowView.h"

#include "ThreadRowModel.h"

#include "platform/Catalog.h"
#include "platform/Clock.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/Icons.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/SystemColors.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace brevanto {

namespace {

const QString renameTitle = QStringLiteral("Rename");
const QString copyTitle = QStringLiteral("Copy Thread");
const QString deleteTitle = QStringLiteral("Delete");

// The round plate behind the run indicator or the origin symbol.
class IconPlate : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::symbolCircle());
        painter.drawEllipse(rect());
    }
};

// A widget with a gap on one side, so that the gap comes and goes with it.
QWidget *withGap(QWidget *widget, int leading, int trailing)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(leading, 0, trailing, 0);
    layout->addWidget(widget);
    return holder;
}

QLabel *label(qreal size, QFont::Weight weight, const QString &role)
{
    auto *label = new QLabel;
    label->setFont(Fonts::system(size, weight));
    label->setProperty("textRole", role);
    label->setTextFormat(Qt::PlainText);
    return label;
}

OneLineLabel *oneLine(qreal size, QFont::Weight weight, const QString &role)
{
    auto *label = new OneLineLabel;
    label->setFont(Fonts::system(size, weight));
    label->setProperty("textRole", role);
    return label;
}

} // namespace

ThreadRowView::ThreadRowView(State state, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_actions(std::move(actions))
    , m_mark(new IconView(QStringLiteral("circle"), 22, AppTheme::textTertiary()))
    , m_markFold(new FoldingBox(withGap(m_mark, 0, 12), Qt::Horizontal))
    , m_icon(new IconPlate)
    , m_spinner(new BusyIndicator(m_icon, 18))
    , m_origin(new IconView(QStringLiteral("curlybraces"), 14, Qt::white, m_icon))
    , m_title(oneLine(15, QFont::Medium, QStringLiteral("primary")))
    , m_preview(oneLine(13, QFont::Normal, QStringLiteral("tertiary")))
    , m_time(label(13, QFont::Normal, QStringLiteral("tertiary")))
    , m_timeFold(new FoldingBox(withGap(m_time, 12, 0), Qt::Horizontal))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_icon->setFixedSize(36, 36);
    m_spinner->setColor(Qt::white);
    m_spinner->setGeometry(9, 9, 18, 18);
    m_origin->move(11, 11);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(0);
    layout->addWidget(m_markFold);
    layout->addWidget(m_icon);
    layout->addSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(m_title);
    texts->addWidget(m_preview);
    layout->addLayout(texts, 1);
    layout->addWidget(m_timeFold);
    render();
}

void ThreadRowView::setState(State state, const std::optional<Transition> &transition)
{
    m_state = std::move(state);
    render(transition);
}

void ThreadRowView::setRegularWidth(bool regular)
{
    m_regularWidth = regular;
    render();
}

void ThreadRowView::render(const std::optional<Transition> &transition)
{
    const Thread &thread = m_state.thread;
    m_markFold->setOpen(m_state.isSelectMode, transition);
    m_mark->setSymbol(m_state.isChecked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_mark->setColor(m_state.isChecked ? AppTheme::accent() : AppTheme::textTertiary());
    m_mark->setAccessibleName(m_state.isChecked ? L("Selected") : L("Not selected"));

    const bool running = ThreadRowModel::isRunning(thread);
    m_spinner->setVisible(running);
    m_origin->setVisible(!running);
    m_origin->setSymbol(ThreadRowModel::originSymbol(thread.appId));
    m_icon->setAccessibleName(running ? L("Running") : L("Thread origin"));

    m_title->setText(ThreadRowModel::titleText(thread));
    const QString preview = thread.lastMessagePreview.value_or(QString());
    m_preview->setText(preview);
    m_preview->setVisible(m_regularWidth && !preview.isEmpty());
    m_time->setText(ThreadRowModel::timeText(thread.createdAt, Clock::shared().now()));
    m_timeFold->setOpen(!m_state.isSelectMode, transition);
    update();
}

QString ThreadRowView::titleText() const
{
    return m_title->text();
}

QString ThreadRowView::shownTitle() const
{
    return m_title->shownText();
}

QString ThreadRowView::shownPreview() const
{
    return m_preview->isHidden() ? QString() : m_preview->shownText();
}

QString ThreadRowView::timeText() const
{
    return m_timeFold->isOpen() ? m_time->text() : QString();
}

QString ThreadRowView::iconAccessibleName() const
{
    return m_icon->accessibleName();
}

bool ThreadRowView::showsRunIndicator() const
{
    return !m_spinner->isHidden();
}

QString ThreadRowView::originSymbol() const
{
    return m_origin->symbolName();
}

QString ThreadRowView::previewText() const
{
    return m_preview->isHidden() ? QString() : m_preview->text();
}

bool ThreadRowView::showsMark() const
{
    return m_markFold->isOpen();
}

void ThreadRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_state.isSelected || m_state.isChecked) {
        QColor highlight = AppTheme::accent();
        highlight.setAlphaF(0.25f);
        painter.fillRect(rect(), highlight);
    } else if (underMouse() && rect().contains(mapFromGlobal(QCursor::pos()))) {
        // Where the pointer really is: a row whose menu opened a box (a rename, a delete) missed
        // the pointer leaving while the box stood over it, and kept its fill.
        painter.fillRect(rect(), AppTheme::listHoverFill());
    }
    if (m_regularWidth)
        painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), AppTheme::hairline());
    // The keyboard's row is told apart from the open thread's, which is lit the same.
    if (m_state.hasKeyboard) {
        FocusRing::draw(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 8);
    }
}

void ThreadRowView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_actions.onTap();
}

QStringList ThreadRowView::contextMenuTitles() const
{
    if (m_state.isSelectMode)
        return {};
    return {renameTitle, copyTitle, QString(), deleteTitle};
}

void ThreadRowView::chooseFromContextMenu(const QString &title)
{
    if (title == renameTitle && m_actions.onRename)
        m_actions.onRename();
    else if (title == copyTitle && m_actions.onCopy)
        m_actions.onCopy();
    else if (title == deleteTitle)
        confirmDelete();
}

void ThreadRowView::contextMenuEvent(QContextMenuEvent *event)
{
    openContextMenu(event->globalPos());
}

QMenu *ThreadRowView::openContextMenu(const QPoint &globalPosition)
{
    const QStringList titles = contextMenuTitles();
    if (titles.isEmpty())
        return nullptr;
    // The list highlights the row while its menu is open.
    if (m_actions.onSelect)
        m_actions.onSelect();
    // Opened without an event loop of its own: the list may change while it is open, and the
    // row stays the same widget then (the list updates rows in place).
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("threadRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QHash<QString, QString> symbols = {
        {renameTitle, QStringLiteral("pencil")}, {copyTitle, QStringLiteral("doc.on.doc")},
        {deleteTitle, QStringLiteral("trash")}};
    for (const QString &title : titles) {
        if (title.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        const QColor colour = title == deleteTitle ? SystemColors::red() : AppTheme::textPrimary();
        QAction *action = menu->addAction(Icons::icon(symbols.value(title), colour, 16), Catalog::text(title));
        action->setData(title);
    }
    auto chosen = std::make_shared<bool>(false);
    connect(menu, &QMenu::triggered, this, [this, chosen](QAction *action) {
        *chosen = true;
        chooseFromContextMenu(action->data().toString());
    });
    // Closed without a choice: the highlight ends.
    connect(menu, &QMenu::aboutToHide, this, [this, chosen] {
        QMetaObject::invokeMethod(
            this,
            [this, chosen] {
                if (!*chosen && m_actions.onMenuClosed)
                    m_actions.onMenuClosed();
                // Drawn again for where the pointer is now.
                update();
            },
            Qt::QueuedConnection);
    });
    menu->popup(globalPosition);
    return menu;
}

void ThreadRowView::confirmDelete()
{
    // The confirmation belongs to the list screen (the row's owner), so it goes with it; the
    // choice runs only while the list is there.
    QWidget *owner = m_dialogOwner ? m_dialogOwner.data() : this;
    const auto onDelete = m_actions.onDelete;
    const auto onMenuClosed = m_actions.onMenuClosed;
    QMessageBox *box = AlertDialog::confirmation(owner, L("Delete Thread?"), L("This action cannot be undone."),
                                                 {{L("Delete"), AlertAction::Role::Destructive, onDelete},
                                                  {L("Cancel"), AlertAction::Role::Cancel}});
    if (onMenuClosed)
        connect(box, &QDialog::finished, owner, [onMenuClosed] { onMenuClosed(); });
}

} // namespace brevanto
