#pragma once

#include <QAbstractButton>
#include <QColor>

namespace brevanto {

class BusyIndicator;

// The kit's text button: a filled shape with a centred label, painted by the kit so the fill,
// the disabled look and the busy state are the same on every screen.
class CapsuleButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style {
        Primary, // white fill, black label: the one main action of a screen
        Accent, // accent fill, white label
        Secondary, // raised fill, white label
        Plain, // no fill, second-level text
        Destructive, // raised fill, red label
        DestructiveFilled, // red fill, white label: the action that deletes what is marked
    };
    enum class Shape { Capsule, Rounded };

    explicit CapsuleButton(const QString &text, Style style = Style::Primary, QWidget *parent = nullptr);

    void setShape(Shape shape, qreal cornerRadius = 12);
    // Switches the look, for buttons that show a selection (one of two tiles).
    void setButtonStyle(Style style);
    Style buttonStyle() const { return m_style; }
    void setFont(const QFont &font);
    void setVerticalPadding(int padding);
    // A symbol before the label, in the label's colour, 8 points from it.
    void setSymbol(const QString &symbolName, int size = 16);
    // Shows a spinner in place of the label; the button does not react to clicks meanwhile.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QColor fillColor() const;
    QColor labelColor() const;
    // How much of the fill shows while the button is disabled (0.3 unless set).
    void setDisabledFillOpacity(qreal opacity);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Style m_style;
    Shape m_shape = Shape::Capsule;
    qreal m_disabledFillOpacity = 0.3;
    qreal m_radius = 12;
    int m_verticalPadding = 12;
    bool m_busy = false;
    QString m_symbol;
    int m_symbolSize = 16;
    BusyIndicator *m_spinner;
};

} // namespace brevanto
