#pragma once

#include <QDialog>
#include <QPointer>

namespace brevanto {

class Overlay;
class Screen;

// A modal sheet over the window: a layer inside the window over a dimmed backdrop that shows one
// screen, sized by its content (a cover fills the window). Presenting makes the screen appear; any
// way of closing makes it disappear and emits dismissed(). It follows the kit's rule for dialogs
// (Overlay.h): opened by a screen, gone with it, deleted once dismissed.
class Sheet : public QDialog {
    Q_OBJECT
public:
    enum class Height {
        Medium, // a narrow box, as tall as its content
        Large, // a wider box, as tall as its content
        Cover, // the whole window, without frame (full-screen cover)
    };

    // How high the box is, within the window: as its content asks, half the window's room, all of
    // it, or a given height.
    enum class Detent { Content, Medium, Large, Fixed };

    // `opener`: the screen (or a widget in it) that presents the sheet, never the window.
    explicit Sheet(QWidget *opener, Height height = Height::Large);

    void setDetent(Detent detent, int height = 0);

    // The sheet owns its content.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Opens without blocking.
    void present();
    // Closes even while interactive dismissal is disabled.
    void dismiss();

    // While set, Escape and the window's close button leave the sheet open.
    void setInteractiveDismissDisabled(bool disabled) { m_dismissDisabled = disabled; }
    bool isInteractiveDismissDisabled() const { return m_dismissDisabled; }

Q_SIGNALS:
    void dismissed();

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void fitToParent();

    QPointer<QWidget> m_content;
    QPointer<Overlay> m_overlay;
    Height m_height;
    Detent m_detent = Detent::Content;
    int m_detentHeight = 0;
    bool m_dismissDisabled = false;
    bool m_closingByCode = false;
};

} // namespace brevanto
