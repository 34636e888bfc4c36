#pragma once

#include <QMainWindow>
#include <QPointer>

namespace brevanto {

class Screen;

// The window: it shows the root content and owns what belongs to the window itself.
class SceneDelegate : public QObject {
    Q_OBJECT
public:
    explicit SceneDelegate(QObject *parent = nullptr);
    ~SceneDelegate() override;

    QMainWindow *window() const { return m_window; }
    // Shows `content` as the window's content; it is on screen while the window is.
    void setContent(Screen *content);
    void show();

private:
    QPointer<QMainWindow> m_window;
    QPointer<Screen> m_content;
};

} // namespace brevanto
