/*
 * Lays out the tour's pages as centred columns: a symbol or logo in a glowing circle, then the
 * texts, with spare height split one to two above and below. Feature pages are filled once from
 * their page data and don't change afterwards. The welcome page can change: it keeps the name and
 * renders its greeting again when the name is set or the greeting label is resized, because the
 * fitted text depends on the label's width.
 */
#include "OnboardingPageView.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/TextButton.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace brevanto {

namespace {

// Makes a wrapping, centred label. Plain text format shows any markup in a catalog text or name
// literally. The role is stored as the "textRole" property; the page label passes an empty one
// because its colour is set directly.
QLabel *centredText(const QString &text, const QFont &font, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    label->setProperty("textRole", role);
    return label;
}

} // namespace

// Takes the content over as a child, so callers can create it without a parent and the circle
// deletes it with itself.
GlowCircle::GlowCircle(int diameter, const QColor &color, qreal centreOpacity, qreal edgeOpacity, QWidget *content,
                       QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_centreOpacity(centreOpacity)
    , m_edgeOpacity(edgeOpacity)
{
    // Width and height are equal and fixed, which lets painting use half the width as the radius
    // and keeps the ellipse a circle.
    setFixedSize(diameter, diameter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(this);
    layout->addWidget(content, 0, Qt::AlignCenter);
}

void GlowCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // The gradient ends exactly at the rim: a circle of 160 has a radius of 80, so the edge
    // opacity is reached where the fill stops.
    QRadialGradient gradient(centre, width() / 2.0);
    QColor inner = m_color;
    // Replaces whatever alpha the colour came with, so the glow's strength comes from the two
    // opacities alone.
    inner.setAlphaF(float(m_centreOpacity));
    QColor outer = m_color;
    outer.setAlphaF(float(m_edgeOpacity));
    gradient.setColorAt(0, inner);
    gradient.setColorAt(1, outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(rect()));
}

OnboardingPageView::OnboardingPageView(const OnboardingPage &page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(32);
    // The content sits above the middle: one part of the free height above it, two below.
    layout->addStretch(1);

    auto *symbol = new IconView(page.icon, 56, page.iconColor);
    // The glow runs from 30 percent of the page's colour at the centre to 5 percent at the rim;
    // the circle becomes the symbol's parent.
    layout->addWidget(new GlowCircle(160, page.iconColor, 0.3, 0.05, symbol, this), 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    QFont labelFont = Fonts::system(14, QFont::Medium);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_title = centredText(page.title.toUpper(), labelFont, QString(), this);
    setTextColor(m_title, page.iconColor);
    texts->addWidget(m_title);
    texts->addWidget(centredText(page.subtitle, Fonts::system(32, QFont::Bold), QStringLiteral("primary"), this));
    auto *description = centredText(page.description, Fonts::system(16), QStringLiteral("secondary"), this);
    // These margins belong to the label, not the layout, so only the paragraph wraps in a narrower
    // column than the headline above it.
    description->setContentsMargins(20, 4, 20, 0);
    texts->addWidget(description);
    layout->addLayout(texts);

    auto *features = new QVBoxLayout;
    features->setContentsMargins(40, 8, 40, 0);
    features->setSpacing(12);
    for (const QString &feature : page.features) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *check = new IconView(QStringLiteral("checkmark.circle.fill"), 18, page.iconColor, this);
        row->addWidget(check, 0, Qt::AlignVCenter);
        // Word wrap stays off here, unlike in the centred texts. Each line keeps its full length,
        // and the longest one sets the width of the whole block.
        auto *text = new QLabel(feature, this);
        text->setTextFormat(Qt::PlainText);
        text->setFont(Fonts::system(15));
        text->setProperty("textRole", QStringLiteral("primary"));
        // The stretch gives the text all the width left over, so the check keeps its own size and
        // the texts start at the same place in every row.
        row->addWidget(text, 1);
        features->addLayout(row);
    }
    // The list is as wide as its longest line and centred as a block, its lines aligned left.
    auto *featureBlock = new QWidget(this);
    // Setting the layout also moves the checks and labels, created as children of the page, under
    // the block, so they are placed and deleted with it.
    featureBlock->setLayout(features);
    layout->addWidget(featureBlock, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

WelcomePageView::WelcomePageView(const QString &userName, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(32);
    layout->addStretch(1);

    auto *logo = new ImageView(QStringLiteral(":/images/vorlixlogo.svg"), QSize(80, 80));
    logo->setAccessibleName(L("Brevanto logo"));
    layout->addWidget(new GlowCircle(200, AppTheme::accent(), 0.4, 0.05, logo, this), 0, Qt::AlignHCenter);

    auto *greeting = new QVBoxLayout;
    greeting->setSpacing(16);
    // Starts out empty; the text is filled in at the end of the constructor, through the same path
    // later name changes take.
    m_greeting = centredText(QString(), Fonts::system(34, QFont::Bold), QStringLiteral("primary"), this);
    // The label gets its real width only when the layout runs, so its resizes are watched to fit
    // the name again.
    m_greeting->installEventFilter(this);
    greeting->addWidget(m_greeting);
    greeting->addWidget(centredText(L("Your AI agents are ready to help"), Fonts::system(20, QFont::Medium),
                                    QStringLiteral("secondary"), this));
    layout->addLayout(greeting);

    auto *intro = new QVBoxLayout;
    intro->setContentsMargins(0, 16, 0, 0);
    intro->setSpacing(20);
    auto *pitch = centredText(L("Brevanto gives you access to powerful AI assistants that run on their own cloud computers."),
                              Fonts::system(16), QStringLiteral("secondary"), this);
    pitch->setContentsMargins(32, 0, 32, 0);
    intro->addWidget(pitch);
    intro->addWidget(centredText(L("Let's take a quick tour of what you can do."), Fonts::system(16, QFont::Medium),
                                 QStringLiteral("primary"), this));
    layout->addLayout(intro);
    layout->addStretch(2);
    // Has to come after the greeting label exists, since it writes into it.
    setUserName(userName);
}

void WelcomePageView::setUserName(const QString &userName)
{
    // The full name is kept so that a later resize can fit it afresh from the start, not from an
    // already fitted text.
    m_userName = userName;
    renderGreeting();
}

void WelcomePageView::renderGreeting()
{
    // The object replacement character stands in for the name while the sentence is translated. A
    // translation may put the name anywhere, and the marker shows where that is when the real name
    // is fitted in with the label's font and inner width.
    const QString marker(QChar(0xFFFC));
    m_greeting->setText(NameFit::inLine(L("Welcome, %@!", {marker}), marker, m_userName, m_greeting->font(),
                                        m_greeting->contentsRect().width()));
}

bool WelcomePageView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_greeting && event->type() == QEvent::Resize)
        renderGreeting();
    // The resize is only observed, never consumed, so the label still handles it itself.
    return QWidget::eventFilter(watched, event);
}

} // namespace brevanto
