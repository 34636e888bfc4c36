#include "FormField.h"

#include "platform/ui/Fonts.h"

#include <QCoreApplication>
#include <QKeyEvent>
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

    connect(m_entry, &QLineEdit::textEdited, this, &FormField::edited);
    if (m_capitalizeWords)
        m_entry->installEventFilter(this);
}

QString FormField::text() const
{
    return m_entry->text();
}

void FormField::setText(const QString &text)
{
    if (m_entry->text() != text)
        m_entry->setText(text);
}

QString FormField::title() const
{
    return m_title->text();
}

bool FormField::eventFilter(QObject *watched, QEvent *event)
{
    // A letter typed at the start of a word gets its capital, as a phone keyboard would give it:
    // the key is typed as its capital, so the field's undo history holds what was typed. Only a
    // letter's key: a paste, an undo or a redo brings back exactly what it brings.
    if (watched != m_entry || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const QString typed = key->text();
    if (typed.size() != 1 || !typed.at(0).isLower()
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QString text = m_entry->text();
    const int at = m_entry->hasSelectedText() ? m_entry->selectionStart() : m_entry->cursorPosition();
    if (at > 0 && !text.at(at - 1).isSpace())
        return false;
    QKeyEvent capital(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                      key->nativeModifiers(), typed.toUpper(), key->isAutoRepeat(), key->count(), key->device());
    QCoreApplication::sendEvent(m_entry, &capital);
    return true;
}

} // namespace brevanto
