#pragma once

#include <QFrame>

class QLabel;

namespace brevanto {

class CapsuleButton;
class CircleButton;
class IconView;

// A strip above a screen's content that tells about a state (an error, a limit reached) with an
// optional action and close button. The message is shown as plain text.
class Banner : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Info, Warning, Error };

    explicit Banner(Kind kind, const QString &message, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    // Adds the action button; clicking it emits actionTriggered().
    void setAction(const QString &title);
    void setDismissible(bool dismissible);
    // A symbol other than the kind's own, for banners that name their cause.
    void setSymbol(const QString &symbolName, const QColor &color);
    // What assistive technology reads for the close button.
    void setDismissAccessibleName(const QString &name);

Q_SIGNALS:
    void actionTriggered();
    void dismissRequested();

private:
    IconView *m_symbol;
    QLabel *m_message;
    CapsuleButton *m_action = nullptr;
    CircleButton *m_close = nullptr;
};

} // namespace brevanto
