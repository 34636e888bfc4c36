#pragma once

#include <QWidget>

namespace brevanto {

class BillingManager;

// The toolbar's credits badge: a sparkle and the compute tokens left this month, redrawn whenever
// the billing store publishes new figures.
class MacToolbarCTBadge : public QWidget {
    Q_OBJECT
public:
    explicit MacToolbarCTBadge(BillingManager &billing, QWidget *parent = nullptr);

    // "150", "2.5k": plain, without unit.
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BillingManager &m_billing;
};

} // namespace brevanto
