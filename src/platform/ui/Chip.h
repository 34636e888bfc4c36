#pragma once

#include <QAbstractButton>

namespace brevanto {

// A small capsule with a label and an optional leading symbol: filters, tags, picked choices.
// Checkable chips fill with the accent colour while checked.
class Chip : public QAbstractButton {
    Q_OBJECT
public:
    explicit Chip(const QString &text, const QString &symbolName = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

} // namespace brevanto
