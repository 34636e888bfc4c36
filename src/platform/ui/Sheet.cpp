#include "Sheet.h"

#include "Overlay.h"
#include "Screen.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace brevanto {

Sheet::Sheet(QWidget *opener, Height height)
    : QDialog(opener)
    , m_height(height)
    // A large sheet holds a form or a browser: it takes the window's height, so what it holds
    // does not hide behind its own scroll bar.
    , m_detent(height == Height::Large ? Detent::Large : Detent::Content)
{
    // Dismissed is gone: a sheet is built anew for each presentation.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("surface", QStringLiteral("background"));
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

void Sheet::setDetent(Detent detent, int height)
{
    m_detent = detent;
    m_detentHeight = height;
    if (m_overlay)
        fitToParent();
}

void Sheet::fitToParent()
{
    // A layer inside the window, sized by its content up to the height's width; a cover fills it.
    const bool cover = m_height == Height::Cover;
    const QSize widest(m_height == Height::Medium ? 540 : 640, QWIDGETSIZE_MAX);
    if (!m_overlay)
        m_overlay = Overlay::host(this, cover ? Overlay::Placement::cover : Overlay::Placement::centred, widest);
    if (m_overlay) {
        if (m_detent == Detent::Fixed)
            m_overlay->setBoxHeight(m_detentHeight);
        else
            m_overlay->setBoxHeightFraction(m_detent == Detent::Medium ? 0.5 : m_detent == Detent::Large ? 1.0 : 0);
        // Wide enough for a title bar and a line of text beside a symbol; what needs more asks.
        m_overlay->setMinimumBoxWidth(m_height == Height::Medium ? 440 : 560);
        m_overlay->setMaximumBoxSize(widest);
        return;
    }
    // Without a window to live in: a window of its own.
    setWindowModality(Qt::WindowModal);
    if (cover)
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(widest.width(), 480);
}

void Sheet::present()
{
    fitToParent();
    if (m_overlay)
        show();
    else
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
