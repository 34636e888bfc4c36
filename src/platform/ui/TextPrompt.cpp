#include "TextPrompt.h"

#include "Fonts.h"
#include "NameFit.h"
#include "Overlay.h"

#include "platform/Text.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace brevanto {

namespace {

// The widest a prompt grows for its message, as the kit's alerts: a longer one wraps.
constexpr int widestBox = 480;
constexpr int boxMargin = 20;
// What a prompt shows of a message: its start, more than the box holds.
constexpr qsizetype longestMessage = 2000;

// A prompt's message, wrapped to the box's width, with a name in it fitted by the kit's rule
// (NameFit::inLines): a file's name written without spaces, which no line holds, shows its start,
// "…" and its end. As wide as the message needs, up to the widest box; at any narrower width it
// fits itself again, and never asks for the width of its longest word (a long name would widen
// the box past the window, or run past its edge).
class PromptMessage : public QLabel {
public:
    explicit PromptMessage(const QString &message)
        : m_whole(text::shortened(message, longestMessage))
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setProperty("textRole", QStringLiteral("secondary"));
        fitTo(widestBox - 2 * boxMargin);
    }

    QSize sizeHint() const override
    {
        // Found once per font: the box's layouts ask for it over and over.
        if (m_needed < 0) {
            const int column = widestBox - 2 * boxMargin - chrome();
            m_needed = NameFit::inLines(m_whole, font(), column).width + chrome();
        }
        return {m_needed, heightForWidth(m_needed)};
    }
    QSize minimumSizeHint() const override { return {chrome() + 1, QLabel::minimumSizeHint().height()}; }
    int heightForWidth(int width) const override
    {
        if (width == m_heightFor.first)
            return m_heightFor.second;
        const int column = std::max(1, width - chrome());
        const QString shown = NameFit::inLines(m_whole, font(), column).text;
        const QRect laid = QFontMetrics(font()).boundingRect(QRect(0, 0, column, QWIDGETSIZE_MAX),
                                                             int(alignment()) | Qt::TextWordWrap, shown);
        const QMargins margins = contentsMargins();
        m_heightFor = {width, laid.height() + margins.top() + margins.bottom() + 2 * margin()};
        return m_heightFor.second;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fitTo(width());
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            m_fittedWidth = -1;
            m_needed = -1;
            m_heightFor = {-1, 0};
            fitTo(width());
        }
    }

private:
    // What a label's text has around it: its margins and the pixel or two a wrapped label keeps.
    int chrome() const
    {
        const QMargins margins = contentsMargins();
        return margins.left() + margins.right() + 2 * margin() + 2;
    }
    void fitTo(int width)
    {
        if (width == m_fittedWidth)
            return;
        m_fittedWidth = width;
        setText(NameFit::inLines(m_whole, font(), std::max(1, width - chrome())).text);
    }

    QString m_whole;
    int m_fittedWidth = -1;
    mutable int m_needed = -1;
    mutable std::pair<int, int> m_heightFor{-1, 0}; // a width and the height there
};

} // namespace

TextPrompt::TextPrompt(QWidget *parent, const QString &title, const QString &message, const QString &placeholder,
                       const QString &text, QList<Action> actions)
    : QDialog(parent)
    , m_field(new QLineEdit(text))
    , m_actions(std::move(actions))
{
    setWindowTitle(title);
    setProperty("kit", QStringLiteral("prompt"));
    setMinimumWidth(320);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(boxMargin, boxMargin, boxMargin, 16);
    layout->setSpacing(12);
    auto *heading = new QLabel(title);
    heading->setFont(Fonts::system(16, QFont::DemiBold));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    if (!message.isEmpty()) {
        auto *body = new PromptMessage(message);
        body->setObjectName(QStringLiteral("promptMessage"));
        layout->addWidget(body);
    }
    m_field->setPlaceholderText(placeholder);
    layout->addWidget(m_field);

    // The buttons stand where the desktop puts them, as in the kit's alerts: the cancel button on
    // the platform's side, whatever order the caller names them in.
    auto *buttons = new QDialogButtonBox(Qt::Horizontal, this);
    for (const Action &action : m_actions) {
        QPushButton *button = buttons->addButton(
            action.title, action.role == Action::Role::Cancel ? QDialogButtonBox::RejectRole : QDialogButtonBox::AcceptRole);
        button->setAutoDefault(false);
        button->setDefault(action.role == Action::Role::Default);
        connect(button, &QPushButton::clicked, this, [this, title = action.title] { choose(title); });
    }
    layout->addWidget(buttons);
}

TextPrompt *TextPrompt::present(QWidget *parent, const QString &title, const QString &message,
                                const QString &placeholder, const QString &text, QList<Action> actions)
{
    auto *prompt = new TextPrompt(parent, title, message, placeholder, text, std::move(actions));
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    if (Overlay::host(prompt)) {
        prompt->show();
    } else {
        prompt->setWindowModality(Qt::WindowModal);
        prompt->open();
    }
    prompt->m_field->setFocus();
    prompt->m_field->selectAll();
    return prompt;
}

void TextPrompt::choose(const QString &title)
{
    for (const Action &action : m_actions) {
        if (action.title != title)
            continue;
        const QString text = m_field->text();
        const auto handler = action.handler;
        action.role == Action::Role::Cancel ? reject() : accept();
        if (handler)
            handler(text);
        return;
    }
}

} // namespace brevanto
