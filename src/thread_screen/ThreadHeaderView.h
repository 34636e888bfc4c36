#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace brevanto {

class Chip;
class VorlixViewModel;

// The thread screen's navigation bar: the profile button (or the way back from a pushed thread),
// the agent chip of the new-task screen or the stored thread's title, and the remaining tokens.
class ThreadHeaderView : public QWidget {
    Q_OBJECT
public:
    ThreadHeaderView(VorlixViewModel &model, QWidget *parent = nullptr);

    QAbstractButton *profileButton() const { return m_profileButton; }
    QAbstractButton *backButton() const { return m_backButton; }
    QLabel *title() const { return m_title; }
    QWidget *tokensBox() const { return m_tokensBox; }
    // Off where the window's toolbar shows the remaining tokens already.
    void setTokensShown(bool shown);

private:
    void render();

    VorlixViewModel &m_model;
    QAbstractButton *m_profileButton = nullptr;
    QAbstractButton *m_backButton = nullptr;
    QLabel *m_title = nullptr;
    Chip *m_chip = nullptr;
    QWidget *m_tokensBox = nullptr;
    QLabel *m_tokens = nullptr;
    bool m_tokensShown = true;
};

} // namespace brevanto
