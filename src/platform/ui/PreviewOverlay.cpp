/*
 * Covers a window with a dark layer that starts out with a spinner and later shows one widget in
 * its place. open builds the overlay as a child of the anchor's window and gives it the keyboard;
 * setContent then swaps the spinner for the content, and showMessage goes the same way with a
 * label. Escape and the close button both end in dismiss, which announces the closing and then
 * closes, and closing deletes the overlay.
 */
#include "PreviewOverlay.h"

#include "AppTheme.h"
#include "BusyIndicator.h"
#include "CircleButton.h"
#include "Fonts.h"
#include "Screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace brevanto {

PreviewOverlay *PreviewOverlay::open(QWidget *anchor, const QString &title)
{
    // With no anchor the overlay has no parent and opens as a window of its own, 900 by 700.
    QWidget *window = anchor ? anchor->window() : nullptr;
    auto *overlay = new PreviewOverlay(window, title);
    // It lies over the window but belongs to the screen it was opened from: it goes with it.
    if (QWidget *screen = Screen::containing(anchor); screen && screen != window)
        connect(screen, &QObject::destroyed, overlay, &QObject::deleteLater);
    overlay->show();
    overlay->raise();
    // Escape reaches keyPressEvent only while the keyboard is on the overlay or a child that
    // passes the key on.
    overlay->setFocus();
    return overlay;
}

PreviewOverlay::PreviewOverlay(QWidget *window, const QString &title)
    : QWidget(window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    if (window) {
        setGeometry(window->rect());
        // The overlay is in no layout of the window, so it has to watch the window's resizes to
        // keep covering it.
        window->installEventFilter(this);
    } else {
        resize(900, 700);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);

    auto *bar = new QHBoxLayout;
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::system(15, QFont::DemiBold));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::textPrimary().name()));
    bar->addWidget(m_title, 1);
    auto *close = new CircleButton(QStringLiteral("xmark"), 32, this);
    close->setAccessibleName(tr("Close"));
    connect(close, &QAbstractButton::clicked, this, &PreviewOverlay::dismiss);
    bar->addWidget(close);
    column->addLayout(bar);

    m_body = new QVBoxLayout;
    m_spinner = new BusyIndicator(this, 28);
    m_spinner->setColor(Qt::white);
    m_body->addWidget(m_spinner, 1, Qt::AlignCenter);
    column->addLayout(m_body, 1);
}

void PreviewOverlay::setContent(QWidget *content)
{
    // Deleting null does nothing, so this also works on later calls, when the spinner is long
    // gone. The new content must not be the widget already shown, since that one is deleted first.
    delete m_spinner;
    m_spinner = nullptr;
    delete m_content;
    m_content = content;
    content->setParent(this);
    m_body->addWidget(content, 1);
    // setParent leaves a widget hidden, so it has to be shown again.
    content->show();
}

void PreviewOverlay::showMessage(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(Fonts::system(14));
    // HexArgb keeps the colour's alpha in the style sheet; the plain name would drop it.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::textSecondary().name(QColor::HexArgb)));
    setContent(label);
}

void PreviewOverlay::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString PreviewOverlay::title() const
{
    return m_title->text();
}

bool PreviewOverlay::isLoading() const
{
    // The spinner pointer doubles as the loading flag: the first content or message clears it for
    // good.
    return m_spinner != nullptr;
}

void PreviewOverlay::dismiss()
{
    // Sent before close, so receivers still find the overlay and its content whole.
    Q_EMIT closed();
    close();
}

bool PreviewOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void PreviewOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreviewOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 248));
}

} // namespace brevanto
