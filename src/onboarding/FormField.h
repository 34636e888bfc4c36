#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace brevanto {

// The labelled entry of the sign-in sheets. It holds no value of its own: the sheet's model owns
// the text, hears every edit through edited() and hands changes back with setText().
class FormField : public QWidget {
    Q_OBJECT
public:
    enum class KeyboardType { Default, EmailAddress };

    FormField(const QString &title, const QString &placeholder, KeyboardType keyboardType, bool isSecure,
              QWidget *parent = nullptr);

    QString text() const;
    // Shows `text` unless it is already shown, so the cursor stays where the person left it.
    void setText(const QString &text);
    QString title() const;
    QLineEdit *entry() const { return m_entry; }
    // Name-like fields start each word with a capital as the person types it.
    bool capitalizesWords() const { return m_capitalizeWords; }

Q_SIGNALS:
    void edited(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_title;
    QLineEdit *m_entry;
    bool m_capitalizeWords;
};

} // namespace brevanto
