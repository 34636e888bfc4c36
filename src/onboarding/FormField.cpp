#include "FormField.h"

#include "platform/ui/Fonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace brevanto {

FormField::FormField(const QString &title, const QString &placeholder, KeyboardType keyboardType, bool isSecure,
                     QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_entry(new QLineEdit(this))
    , m_capitalizeWords(!isSecure && keyboardType == KeyboardType::Default)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::system(14, QFont::Medium));
    m_title->setProperty("textRole", QStringLiteral("secondary"));
    layout->addWidget(m_title);

    m_entry->setProperty("fieldStyle", QStringLiteral("form"));
    m_entry->setFont(Fonts::system(16));
    m_entry->setPlaceholderText(placeholder);
    m_entry->setAccessibleName(title);
    if (isSecure) {
        m_entry->setEchoMode(QLineEdit::Password);
        m_entry->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    } else if (keyboardType == KeyboardType::EmailAddress) {
        m_entry->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    }
    layout->addWidget(m_entry);

    connect(m_entry, &QLineEdit::textEdited, this, &FormField::onTextEdited);
}

QString FormField::text() const
{
    return m_entry->text();
}

void FormField::setText(const QString &text)
{
    if (m_entry->text() != text)
        m_entry->setText(text);
    m_previous = text;
}

QString FormField::title() const
{
    return m_title->text();
}

void FormField::onTextEdited(const QString &typed)
{
    QString text = typed;
    // A letter typed at the start of a word gets its capital, as a phone keyboard would give it.
    // Only single typed letters: pasted text and later corrections stay exactly as entered.
    if (m_capitalizeWords && text.size() == m_previous.size() + 1) {
        const int at = m_entry->cursorPosition() - 1;
        if (at >= 0 && at < text.size() && text.at(at).isLower()
            && (at == 0 || text.at(at - 1).isSpace())
            && QStringView(text).left(at) == QStringView(m_previous).left(at)) {
            text[at] = text.at(at).toUpper();
            const int cursor = m_entry->cursorPosition();
            m_entry->setText(text);
            m_entry->setCursorPosition(cursor);
        }
    }
    m_previous = text;
    Q_EMIT edited(text);
}

} // namespace brevanto
