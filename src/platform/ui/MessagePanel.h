#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace brevanto {

class CapsuleButton;
class IconView;

// The centred column a list shows when it has nothing to list: a large symbol, a title, a line
// of detail and an optional button (Retry, Create...).
class MessagePanel : public QWidget {
    Q_OBJECT
public:
    explicit MessagePanel(QWidget *parent = nullptr);

    // An empty button text hides the button.
    void show(const QString &symbol, int symbolSize, const QColor &symbolColor, const QString &title,
              const QString &detail, const QString &buttonText = {});
    // The title in the primary text colour (a no-results line) instead of the second-level one.
    void setTitleProminent(bool prominent);

    QString title() const;
    QString detail() const;
    QString buttonText() const;
    CapsuleButton *button() const { return m_button; }

Q_SIGNALS:
    void buttonClicked();

private:
    IconView *m_icon;
    QLabel *m_title;
    QLabel *m_detail;
    CapsuleButton *m_button;
};

} // namespace brevanto
