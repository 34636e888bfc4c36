#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;

namespace brevanto {

class Screen;
class WindowDropTarget;
class WindowToolbar;
class WindowToolbarModel;

// The window: it shows the root content and owns what belongs to the window itself: the toolbar,
// which follows the screens through the window notifications, and the window's drop target.
class SceneDelegate : public QObject {
    Q_OBJECT
public:
    // Takes over `window` (made by StartWindow and possibly on screen already), or makes one.
    explicit SceneDelegate(QMainWindow *window = nullptr, QObject *parent = nullptr);
    ~SceneDelegate() override;

    QMainWindow *window() const { return m_window; }
    // Shows `content` as the window's content; it is on screen while the window is.
    void setContent(Screen *content);
    void show();
    // The toolbar stands only over the signed-in window's content.
    void setToolbarShown(bool shown);

    WindowToolbarModel &toolbarModel() const { return *m_toolbarModel; }
    WindowToolbar *toolbar() const { return m_toolbar; }
    // "Quit Brevanto": Ctrl+Q and the platform's quit keys, from anywhere in the application.
    QAction *quitAction() const { return m_quit; }

Q_SIGNALS:
    // The person quit, or closed the window: the application ends (it has no other window).
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QMainWindow> m_window;
    QPointer<Screen> m_content;
    WindowToolbarModel *m_toolbarModel;
    WindowToolbar *m_toolbar;
    QAction *m_quit;
};

} // namespace brevanto
