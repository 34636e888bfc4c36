/*
 * Builds one centred column once, then refills it in place on each show(), so callers can switch
 * messages without making a new panel. The getters read the text back from the child widgets,
 * which hold the only copy. Clicks on the button are passed on as buttonClicked().
 */
#include "MessagePanel.h"

#include "CapsuleButton.h"
#include "Fonts.h"
#include "IconView.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace brevanto {

MessagePanel::MessagePanel(QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconView(QString(), 40, Qt::white))
    , m_title(new QLabel)
    , m_detail(new QLabel)
    , m_button(new CapsuleButton(QString(), CapsuleButton::Style::Accent))
{
    // The layout is installed on this panel, so the children made without a parent become its own
    // as they are added.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 0, 40, 0);
    layout->setSpacing(12);
    layout->addStretch();
    layout->addWidget(m_icon, 0, Qt::AlignCenter);
    for (QLabel *label : {m_title, m_detail}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // Plain text keeps a title such as "<b>x</b>" showing as written, not as markup.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    m_title->setFont(Fonts::system(16, QFont::Medium));
    m_title->setProperty("textRole", QStringLiteral("secondary"));
    m_detail->setFont(Fonts::system(14));
    m_detail->setProperty("textRole", QStringLiteral("tertiary"));
    layout->addSpacing(8);
    m_button->setFont(Fonts::system(15, QFont::Medium));
    m_button->setVerticalPadding(10);
    layout->addWidget(m_button, 0, Qt::AlignCenter);
    layout->addStretch();
    connect(m_button, &CapsuleButton::clicked, this, &MessagePanel::buttonClicked);
}

void MessagePanel::show(const QString &symbol, int symbolSize, const QColor &symbolColor, const QString &title,
                        const QString &detail, const QString &buttonText)
{
    // A new size needs a new icon; the same size only changes symbol and colour.
    if (m_icon->width() != symbolSize) {
        auto *replacement = new IconView(symbol, symbolSize, symbolColor);
        // replaceWidget() hands back the old layout item, which the caller must delete; the old
        // icon is a separate object, deleted next.
        delete layout()->replaceWidget(m_icon, replacement);
        delete m_icon;
        m_icon = replacement;
    } else {
        m_icon->setSymbol(symbol);
        m_icon->setColor(symbolColor);
    }
    m_title->setText(title);
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    m_button->setText(buttonText);
    m_button->setVisible(!buttonText.isEmpty());
}

void MessagePanel::setTitleProminent(bool prominent)
{
    m_title->setProperty("textRole", prominent ? QStringLiteral("primary") : QStringLiteral("secondary"));
    // A style sheet does not look again at a changed property by itself, so the title is
    // repolished. show() leaves the role alone, so it lasts across messages.
    m_title->style()->unpolish(m_title);
    m_title->style()->polish(m_title);
}

QString MessagePanel::title() const
{
    return m_title->text();
}

QString MessagePanel::detail() const
{
    return m_detail->text();
}

QString MessagePanel::buttonText() const
{
    // isHidden() is true for a button hidden itself, whereas isVisible() would also be false while
    // the panel is not on screen.
    return m_button->isHidden() ? QString() : m_button->text();
}

} // namespace brevanto
