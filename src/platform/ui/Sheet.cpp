#include "Sheet.h"

#include "Screen.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace brevanto {

Sheet::Sheet(QWidget *parent, Height height)
    : QDialog(parent)
    , m_height(height)
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("surface", QStringLiteral("background"));
    if (height == Height::Cover)
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void Sheet::setContent(QWidget *content)
{
    if (m_content) {
        if (auto *screen = qobject_cast<Screen *>(m_content.data()))
            screen->setOnScreen(false);
        m_content->deleteLater();
    }
    m_content = content;
    layout()->addWidget(content);
    if (isVisible())
        if (auto *screen = qobject_cast<Screen *>(content))
            screen->setOnScreen(true);
}

void Sheet::fitToParent()
{
    const QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window)
        return;
    const QRect area = window->geometry();
    switch (m_height) {
    case Height::Medium:
        resize(qMin(area.width(), 540), qMax(420, area.height() / 2));
        break;
    case Height::Large:
        resize(qMin(area.width(), 640), qMax(420, area.height() * 9 / 10));
        break;
    case Height::Cover:
        setGeometry(area);
        return;
    }
    move(area.center() - rect().center());
}

void Sheet::present()
{
    fitToParent();
    open();
    if (auto *screen = qobject_cast<Screen *>(m_content.data()))
        screen->setOnScreen(true);
}

void Sheet::dismiss()
{
    m_closingByCode = true;
    QDialog::reject();
    m_closingByCode = false;
}

void Sheet::reject()
{
    if (m_dismissDisabled && !m_closingByCode)
        return;
    QDialog::reject();
}

void Sheet::closeEvent(QCloseEvent *event)
{
    if (m_dismissDisabled && !m_closingByCode) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Sheet::done(int result)
{
    const bool wasVisible = isVisible();
    QDialog::done(result);
    if (!wasVisible)
        return;
    if (auto *screen = qobject_cast<Screen *>(m_content.data()))
        screen->setOnScreen(false);
    Q_EMIT dismissed();
}

} // namespace brevanto
