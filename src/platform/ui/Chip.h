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

    // What the chip shows of its text now: the whole, or its start and "…" where its room ends.
    QString shownText() const;

    // It asks for its whole text and needs the start of it only: a long name gives way in a row.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The chip's size with `text` in place of its text.
    QSize sizeWith(const QString &text) const;
    // Where the text goes: between the symbol and the chevron.
    QRect textArea() const;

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
