#pragma once

#include <QWidget>

class QLabel;

namespace brevanto {

class FadeReveal;
class NavigationModel;
class WelcomeModel;

// The middle of the new-task screen before a task: the account's set-up state, or the plan
// badge, the greeting and the daily-briefing card, which opens the briefing as a whole.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    WelcomeView(WelcomeModel &welcome, NavigationModel &navigation, QWidget *parent = nullptr);

    QWidget *briefingCard() const { return m_briefingCard; }
    QLabel *greetingLabel() const { return m_greetingLine; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void render();
    void renderGreeting();
    void openBriefing();

    WelcomeModel &m_welcome;
    NavigationModel &m_navigation;
    QWidget *m_settingUp = nullptr;
    QWidget *m_setupError = nullptr;
    QLabel *m_setupErrorText = nullptr;
    QWidget *m_loadingAccount = nullptr;
    QWidget *m_greeting = nullptr;
    QLabel *m_planBadge = nullptr;
    QLabel *m_greetingLine = nullptr;
    QWidget *m_briefingCard = nullptr;
    QLabel *m_briefingDate = nullptr;
    FadeReveal *m_greetingReveal = nullptr;
    FadeReveal *m_briefingReveal = nullptr;
    bool m_briefingPressed = false;
};

} // namespace brevanto
