#pragma once

#include "onboarding/OnboardingPage.h"

#include <QWidget>

class QLabel;

namespace brevanto {

// A circle filled with a soft radial glow of one colour, fading from `centreOpacity` to
// `edgeOpacity`, with its content centred on top.
class GlowCircle : public QWidget {
    Q_OBJECT
public:
    GlowCircle(int diameter, const QColor &color, qreal centreOpacity, qreal edgeOpacity, QWidget *content,
               QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_centreOpacity;
    qreal m_edgeOpacity;
};

// One feature page of the tour: its symbol in a glow, the label, headline, paragraph and the
// three checked feature lines.
class OnboardingPageView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingPageView(const OnboardingPage &page, QWidget *parent = nullptr);

    const OnboardingPage &page() const { return m_page; }
    QLabel *titleLabel() const { return m_title; }

private:
    OnboardingPage m_page;
    QLabel *m_title;
};

// The first page of the tour, greeting the person by first name.
class WelcomePageView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomePageView(const QString &userName, QWidget *parent = nullptr);

    void setUserName(const QString &userName);
    QLabel *greetingLabel() const { return m_greeting; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The greeting with the first name fitted to the line it gets.
    void renderGreeting();

    QLabel *m_greeting;
    QString m_userName;
};

} // namespace brevanto
