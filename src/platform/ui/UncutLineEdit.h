#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QLineEdit;
class QMouseEvent;

namespace brevanto {

class UncutTextLayout;

// A one-line field draws its text through a layout of Qt's own, which Qt 6.4 cuts after 4096
// units of a run wherever that falls (see shapedRunStarts), and a field offers no way to begin its
// runs elsewhere. While a field holds a text longer than a run may be (a pasted line), it is drawn
// here instead, from a layout that keeps every character whole, as Qt draws a field: its panel,
// the text scrolled to show the cursor, the selection and the blinking cursor; and a click, a drag
// or a double click in it finds its place in that layout. Shorter text, nearly all, is Qt's own.
class UncutLineEdit : public QObject {
    Q_OBJECT
public:
    // Watches `field` from now on (once, however often it is asked). The application's style
    // watches every field it polishes.
    static void keep(QLineEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit UncutLineEdit(QLineEdit *field);
    ~UncutLineEdit() override;

    // Whether the field shows a text that Qt would cut.
    bool drawsHere() const;
    // The layout of the field's text as it shows it, made again when the text or font changed.
    const UncutTextLayout &layout();
    void paint();
    // The place in the text under `x` (the field's own coordinates) as the field was last drawn.
    int positionAt(qreal x);
    void press(QMouseEvent *event);
    void shown();

    QPointer<QLineEdit> m_field;
    std::unique_ptr<UncutTextLayout> m_layout;
    QString m_laidOut;
    // How far the text is scrolled left, and where it was drawn from, as QLineEdit keeps them.
    int m_scroll = 0;
    qreal m_textLeft = 0;
    // Where a drag that selects began; -1 when none goes on.
    int m_anchor = -1;
    QTimer m_blink;
    bool m_cursorOn = true;
};

} // namespace brevanto
