#pragma once

#include <QFrame>


namespace brevanto {

class CapsuleButton;
class CircleButton;
class FewLinesText;
class IconView;

// A strip above a screen's content that tells about a state (an error, a limit reached) with an
// optional action and close button. The message is shown as plain text, in a few lines at most
// whatever its length (a service may send a whole traceback): a long one is cut, and its context
// menu copies the whole message.
class Banner : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Info, Warning, Error };

    explicit Banner(Kind kind, const QString &message, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    // The whole message, as given.
    QString message() const { return m_message; }
    // What shows of it.
    QString shownMessage() const;
    // Adds the action button; clicking it emits actionTriggered().
    void setAction(const QString &title);
    void setDismissible(bool dismissible);
    // A symbol other than the kind's own, for banners that name their cause.
    void setSymbol(const QString &symbolName, const QColor &color);
    // What assistive technology reads for the close button.
    void setDismissAccessibleName(const QString &name);

    // The most lines a message takes.
    static constexpr int longestMessageLines = 4;

Q_SIGNALS:
    void actionTriggered();
    void dismissRequested();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    IconView *m_symbol;
    QString m_message;
    FewLinesText *m_text;
    CapsuleButton *m_action = nullptr;
    CircleButton *m_close = nullptr;
};

} // namespace brevanto
