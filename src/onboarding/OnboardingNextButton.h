#pragma once

#include <QAbstractButton>

namespace brevanto {

// The tour's white capsule: "Next" with a chevron after it, or "Get Started" alone on the last
// page.
class OnboardingNextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit OnboardingNextButton(QWidget *parent = nullptr);

    void setLastPage(bool lastPage);
    bool showsChevron() const { return !m_lastPage; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_lastPage = false;
};

} // namespace brevanto
