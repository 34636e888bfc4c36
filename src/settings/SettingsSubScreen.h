#pragma once

#include "platform/ui/Screen.h"

namespace brevanto {

class NotificationBus;

// A screen pushed on the settings stack: it gives the window toolbar its title while shown and
// takes it back when it goes, and leaves on the toolbar's back item, which the back keys press
// (Escape, Alt+Left) unless the screen holds typing not yet saved.
class SettingsSubScreen : public Screen {
    Q_OBJECT
public:
    SettingsSubScreen(QString title, NotificationBus &bus, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }

Q_SIGNALS:
    // The host pops the screen.
    void dismissRequested();

protected:
    void onAppear() override;
    void onDisappear() override;
    NotificationBus &bus() const { return m_bus; }

private:
    QString m_title;
    NotificationBus &m_bus;
};

} // namespace brevanto
