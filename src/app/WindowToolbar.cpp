#include "WindowToolbar.h"

#include "MacToolbarCTBadge.h"
#include "ToolbarMenuButton.h"

#include "app/navigation/ProfileSidebarContent.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/BackKeys.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabOrder.h"
#include "platform/ui/WatchedWidget.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/SystemColors.h"

#include <QAction>
#include <QKeyEvent>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace brevanto {

namespace {

const char *identifierProperty = "toolbarIdentifier";

// Titles are names from the service (threads, environments, agents): plain text, and shortened
// to the room the bar leaves them, never pushing the items after them (a record's "…" menu) out of
// the bar. They ask for their whole width and need none of it.
QLabel *titleLabel(const QString &text, qreal size, QFont::Weight weight)
{
    auto *label = new OneLineLabel;
    label->setFont(Fonts::system(size, weight));
    label->setText(text);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label->setProperty("textRole", QStringLiteral("primary"));
    return label;
}

// The files list's environment button: the name with its chevron after it. It asks for the whole
// name's width and needs only room for "…": a long name shows its start and "…" where the bar's
// room ends, the chevron beside it. Its text is what it shows.
class NameButton : public QToolButton {
public:
    NameButton() { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

    // The button shows the name fitted, never whole: the button measures what it shows at each
    // size request, and a name of a thousand emoji sequences or of 100,000 characters held the
    // window there.
    void setName(const QString &name)
    {
        m_name = name;
        fit();
    }

    QSize sizeHint() const override { return withText(m_name); }
    QSize minimumSizeHint() const override { return withText(QStringLiteral("\u2026")); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QToolButton::resizeEvent(event);
        fit();
    }

private:
    // The button's size with `shown` in place of what it shows now.
    QSize withText(const QString &shown) const
    {
        const QSize now = QToolButton::sizeHint();
        return {now.width() - NameFit::width(text(), font()) + NameFit::width(shown, font()), now.height()};
    }

    void fit()
    {
        const int room = width() - (QToolButton::sizeHint().width() - NameFit::width(text(), font()));
        const QString shown = NameFit::shortened(m_name, font(), room);
        if (shown != text())
            setText(shown);
    }

    QString m_name;
};

QPushButton *textButton(const ToolbarItem &item, QFont::Weight weight, const QString &role)
{
    auto *button = new QPushButton(item.text);
    button->setFont(Fonts::system(14, weight));
    button->setFlat(true);
    button->setProperty("toolbarRole", role);
    button->setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard in the form the button acts on (Tab still reaches it): the item
    // is built anew while its save is on its way, and the keyboard would go with it.
    button->setFocusPolicy(Qt::TabFocus);
    QObject::connect(button, &QPushButton::clicked, button, item.action);
    return button;
}

// The list's search. Escape first clears what was typed (the list shows whole again); only in an
// empty field does it go on to the window, which goes back where there is a way back.
class SearchField : public QLineEdit {
public:
    SearchField(const QString &text, std::function<void(const QString &)> edited)
        : QLineEdit(text)
        , m_edited(std::move(edited))
    {
        // Typing and the clear button post; text set by the program does not.
        connect(this, &QLineEdit::textEdited, this, [this](const QString &typed) { m_edited(typed); });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier) && !text().isEmpty()) {
            clear();
            m_edited(QString());
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    std::function<void(const QString &)> m_edited;
};

} // namespace

WindowToolbar::WindowToolbar(WindowToolbarModel &model, BillingManager &billing, QWidget *parent)
    : QToolBar(parent)
    , m_model(model)
    , m_billing(billing)
{
    setObjectName(QStringLiteral("windowToolbar"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(18, 18));
    // As high on every screen as where it is highest (a record's bordered Back and menu): the
    // bar took the height of the items it held, so the whole window below it moved by a pixel
    // or two from one screen to the next.
    setMinimumHeight(39);
    for (int i = 0; i < model.items().size(); ++i)
        insertItem(i, model.items().at(i));
    connect(&model, &WindowToolbarModel::itemInserted, this, &WindowToolbar::insertItem);
    connect(&model, &WindowToolbarModel::itemRemoved, this, &WindowToolbar::removeItem);
    qApp->installEventFilter(this);
    // The items a screen puts in the bar as it appears (a list's "…" and search) are reached with
    // the bar's others, in the bar's order, before the content under the bar.
    TabOrder::keepAsDrawn(this);
}

bool WindowToolbar::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Resize && type != QEvent::Show && type != QEvent::Hide)
        return false;
    auto *sidebar = qobject_cast<ProfileSidebarContent *>(watchedWidget(watched));
    if (!sidebar || !sidebar->isSelectionMode() || sidebar->window() != window() || window() == this)
        return false;
    // The column's trailing edge in the window, or nothing while the column is hidden.
    setSidebarWidth(sidebar->isVisible() ? sidebar->mapTo(window(), QPoint(sidebar->width(), 0)).x() : 0);
    return false;
}

QStringList WindowToolbar::identifiers() const
{
    QStringList identifiers;
    for (QAction *action : actions())
        identifiers << action->property(identifierProperty).toString();
    return identifiers;
}

QWidget *WindowToolbar::itemWidget(const QString &identifier) const
{
    for (QAction *action : actions()) {
        if (action->property(identifierProperty).toString() == identifier)
            return widgetForAction(action);
    }
    return nullptr;
}

void WindowToolbar::insertItem(int index, const QString &identifier)
{
    const std::optional<ToolbarItem> item = m_model.itemForItemIdentifier(identifier);
    // An identifier the toolbar cannot build still takes its place, empty, so that indexes keep
    // matching the model's list.
    QWidget *widget = item ? makeWidget(*item) : new QWidget;
    const QList<QAction *> current = actions();
    QAction *before = index < current.size() ? current.at(index) : nullptr;
    QAction *action = insertWidget(before, widget);
    action->setProperty(identifierProperty, identifier);
    // The action hands its state on to its widget, which then greys and ignores clicks.
    action->setEnabled(!item || item->enabled);
    updateSidebarTracking();
}

bool WindowToolbar::focusNextPrevChild(bool next)
{
    return Screen::holdKeyboardOfGoneControl(this) || QToolBar::focusNextPrevChild(next);
}

void WindowToolbar::removeItem(int index)
{
    const QList<QAction *> current = actions();
    if (index < 0 || index >= current.size())
        return;
    // The item's action owns its widget. An item is often removed from inside its own widget's
    // event (Back closes the screen that showed Back): the widget's event handler goes on using it
    // after the click returns, so it is taken off the toolbar now and deleted from the event loop.
    QAction *action = current.at(index);
    removeAction(action);
    action->deleteLater();
    updateSidebarTracking();
}

QWidget *WindowToolbar::makeWidget(const ToolbarItem &item)
{
    using Kind = ToolbarItem::Kind;
    switch (item.kind) {
    case Kind::flexibleSpace: {
        auto *space = new QWidget;
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return space;
    }
    case Kind::sidebarSeparator: {
        auto *line = new QFrame;
        line->setFrameShape(QFrame::VLine);
        line->setFixedSize(1, 28);
        return line;
    }
    case Kind::symbolButton: {
        auto *button = new QToolButton;
        button->setIcon(Icons::icon(item.symbol, item.bordered ? AppTheme::textPrimary() : AppTheme::textSecondary(),
                                    18));
        button->setIconSize(QSize(18, 18));
        button->setAutoRaise(true);
        button->setToolTip(item.toolTip);
        button->setAccessibleName(item.label);
        button->setProperty("bordered", item.bordered);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, button, item.action);
        // A record's "Back" is what Escape and Alt+Left press.
        if (item.symbol == QStringLiteral("chevron.left"))
            BackKeys::markBackControl(button);
        return button;
    }
    case Kind::creditsBadge: {
        auto *badge = new MacToolbarCTBadge(m_billing);
        return badge;
    }
    case Kind::listTitle:
        return titleLabel(item.text, 16, QFont::DemiBold);
    case Kind::recordTitle: {
        QLabel *label = titleLabel(item.text, 14, QFont::Medium);
        label->setAccessibleName(item.label);
        return label;
    }
    case Kind::environmentButton: {
        auto *button = new NameButton;
        button->setFont(Fonts::system(17, QFont::DemiBold));
        button->setIcon(Icons::icon(item.symbol, AppTheme::textPrimary(), 11));
        button->setIconSize(QSize(11, 11));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The chevron follows the name.
        button->setLayoutDirection(Qt::RightToLeft);
        button->setAutoRaise(true);
        button->setToolTip(item.toolTip);
        button->setAccessibleName(item.label);
        button->setCursor(Qt::PointingHandCursor);
        button->setName(item.text);
        connect(button, &QToolButton::clicked, button, item.action);
        return button;
    }
    case Kind::searchField: {
        auto *field = new SearchField(item.value, [this](const QString &text) { m_model.searchTextDidChange(text); });
        field->setPlaceholderText(item.text);
        field->setClearButtonEnabled(true);
        field->setFixedWidth(220);
        field->setProperty("toolbarRole", QStringLiteral("search"));
        field->addAction(Icons::icon(item.symbol, AppTheme::textTertiary(), 14), QLineEdit::LeadingPosition);
        return field;
    }
    case Kind::moreMenu: {
        auto *button = new ToolbarMenuButton;
        button->setIcon(Icons::icon(item.symbol, AppTheme::textSecondary(), 16));
        button->setToolTip(item.toolTip);
        button->setAccessibleName(item.label);
        auto *menu = new QMenu(button);
        for (const MoreMenuAction &choice : item.menu.isEmpty() ? m_model.buildMoreMenu() : item.menu) {
            if (choice.destructive)
                menu->addSeparator();
            const QColor ink = choice.destructive ? SystemColors::red() : AppTheme::textPrimary();
            QAction *action = menu->addAction(Icons::icon(choice.symbol, ink, 16), choice.title);
            action->setEnabled(choice.enabled);
            connect(action, &QAction::triggered, this, [this, choice] { m_model.perform(choice); });
        }
        button->setPopupMenu(menu);
        return button;
    }
    case Kind::cancelButton: {
        // The environment editor's Cancel is what Escape presses, as Escape leaves every other
        // editor: by Cancel's path, nothing saved.
        QPushButton *button = textButton(item, QFont::Normal, QStringLiteral("cancel"));
        BackKeys::markBackControl(button);
        return button;
    }
    case Kind::saveButton:
        return textButton(item, QFont::DemiBold, QStringLiteral("save"));
    }
    return new QWidget;
}

void WindowToolbar::setSidebarWidth(int width)
{
    if (width == m_sidebarWidth)
        return;
    m_sidebarWidth = width;
    updateSidebarTracking();
}

void WindowToolbar::resizeEvent(QResizeEvent *event)
{
    QToolBar::resizeEvent(event);
    updateSidebarTracking();
}

void WindowToolbar::updateSidebarTracking()
{
    // The leading flexible space takes what the sidebar column has left beside the two buttons,
    // so that the separator stands where the sidebar ends.
    const QList<QAction *> current = actions();
    const QStringList ids = identifiers();
    const int separator = int(ids.indexOf(WindowToolbarModel::separator));
    if (separator <= 0)
        return;
    const int spacing = style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this);
    int used = contentsMargins().left() + (layout() ? layout()->contentsMargins().left() : 0);
    QList<QWidget *> leadingSpaces;
    for (int i = 0; i < separator; ++i) {
        QWidget *widget = widgetForAction(current.at(i));
        if (!widget)
            continue;
        if (ids.at(i) == WindowToolbarModel::flexibleSpace)
            leadingSpaces << widget;
        else
            used += widget->sizeHint().width();
        used += spacing;
    }
    const int room = std::max(0, m_sidebarWidth - used);
    for (int i = 0; i < leadingSpaces.size(); ++i)
        leadingSpaces.at(i)->setFixedWidth(i == 0 ? room : 0);
}

} // namespace brevanto
