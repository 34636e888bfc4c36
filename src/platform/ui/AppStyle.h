#pragma once

#include <QProxyStyle>

namespace brevanto {

// The application's style: Fusion, whose item text (the text of every plain label, button and
// check box) is drawn without Qt's cut of long runs (see drawUncutText): a label may show a text
// as long as a person or the service wrote it. A text of one line is drawn from a layout kept for
// its next paint, not shaped again at each. Every one-line field it polishes keeps its text
// whole too (see UncutLineEdit).
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    // Line edits keep their text uncut. A page's scroll area is no Tab stop of its own (it shows
    // nothing when it has the keyboard, and takes no typing): Tab goes to what the page holds, and
    // the page follows it. A click on the page still gives it the keyboard, for the arrow and page
    // keys.
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
    // The focus frame Fusion draws (a faint box round a button's text, a list's current row) is the
    // kit's ring while the person is at the keyboard, round the whole of a button.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    // A plain tool button (a panel's close, a bar's back) shows the keyboard with the kit's ring,
    // as every control Tab reaches does: Fusion shows it only as the faint fill a resting pointer
    // gives too.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};

} // namespace brevanto
