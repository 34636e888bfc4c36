#pragma once

#include <QAbstractButton>

namespace brevanto {

// A small button with a label, an optional leading symbol and an optional trailing chevron:
// filters, tags and picked choices, or a choice that opens a list (an agent, an environment).
// Checkable chips fill with the accent colour while checked.
class Chip : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style {
        // A capsule on the raised fill, 28 high (filters, tags).
        filled,
        // No fill until pressed, primary text: a choice in a bar.
        plain,
        // Plain in a screen title's size, its chevron dimmed: the choice a header names.
        title,
    };
    Q_ENUM(Style)

    explicit Chip(const QString &text, const QString &symbolName = {}, QWidget *parent = nullptr);

    Style style() const { return m_style; }
    // Also sets the style's font.
    void setStyle(Style style);
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbolName);
    bool showsChevron() const { return m_chevron; }
    // A chevron pointing down after the label: pressing the chip opens a choice.
    void setShowsChevron(bool shows);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Metrics {
        int horizontalPadding;
        int verticalPadding;
        int iconSize;
        int chevronSize;
    };
    Metrics metrics() const;

    Style m_style = Style::filled;
    QString m_symbol;
    bool m_chevron = false;
};

} // namespace brevanto
