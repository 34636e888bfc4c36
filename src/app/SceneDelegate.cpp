#include "SceneDelegate.h"

#include "StartWindow.h"
#include "WindowDropTarget.h"
#include "WindowToolbar.h"
#include "WindowToolbarModel.h"

#include "account/BillingManager.h"

#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/BackKeys.h"
#include "platform/ui/ButtonKeys.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/PageKeys.h"
#include "platform/ui/Screen.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>

namespace brevanto {

SceneDelegate::SceneDelegate(QMainWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window ? window : StartWindow::create())
{
    m_toolbarModel = new WindowToolbarModel(NotificationBus::shared(), this);
    m_toolbar = new WindowToolbar(*m_toolbarModel, BillingManager::shared(), m_window);
    m_window->addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_window->setUnifiedTitleAndToolBarOnMac(true);
    new WindowDropTarget(m_window, *m_toolbarModel);
    BackKeys::install(m_window);
    ButtonKeys::install();
    // Focus rings show for the keyboard, not after a click.
    FocusRing::install();
    PageKeys::install();

    m_quit = new QAction(L("Quit Brevanto"), m_window);
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setShortcuts(keys);
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    m_quit->setMenuRole(QAction::QuitRole);
    m_window->addAction(m_quit);
    // Queued: the key press or the close has finished before the application winds down.
    connect(m_quit, &QAction::triggered, this, &SceneDelegate::quitRequested, Qt::QueuedConnection);
    m_window->installEventFilter(this);
}

bool SceneDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the window ends the application even when some other top-level widget (a stray
    // dialog, a hidden helper) would keep Qt's own last-window rule from firing.
    // The type first: while the window is being destroyed, its guard must not be read as a
    // QMainWindow (a child-removed event arrives from ~QObject).
    if (event->type() == QEvent::Close && watched == m_window) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_window && !m_window->isVisible())
                    Q_EMIT quitRequested();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

SceneDelegate::~SceneDelegate()
{
    delete m_window;
}

void SceneDelegate::setContent(Screen *content)
{
    m_content = content;
    m_window->setCentralWidget(content);
    if (m_window->isVisible())
        content->setOnScreen(true);
}

void SceneDelegate::setToolbarShown(bool shown)
{
    m_toolbar->setVisible(shown);
}

void SceneDelegate::show()
{
    m_window->show();
    if (m_content)
        m_content->setOnScreen(true);
}

} // namespace brevanto
