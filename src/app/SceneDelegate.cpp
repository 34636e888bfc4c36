#include "SceneDelegate.h"

#include "WindowDropTarget.h"
#include "WindowToolbar.h"
#include "WindowToolbarModel.h"

#include "account/BillingManager.h"

#include "platform/NotificationBus.h"
#include "platform/ui/Screen.h"

namespace brevanto {

SceneDelegate::SceneDelegate(QObject *parent)
    : QObject(parent)
    , m_window(new QMainWindow)
{
    m_window->setObjectName(QStringLiteral("main"));
    m_window->setWindowTitle(QStringLiteral("Brevanto"));
    m_window->resize(1200, 800);
    // Narrow enough for the compact layout (below 700 points), whose profile panel opens over it.
    m_window->setMinimumSize(480, 520);
    m_toolbarModel = new WindowToolbarModel(NotificationBus::shared(), this);
    m_toolbar = new WindowToolbar(*m_toolbarModel, BillingManager::shared(), m_window);
    m_window->addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_window->setUnifiedTitleAndToolBarOnMac(true);
    new WindowDropTarget(m_window, *m_toolbarModel);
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
