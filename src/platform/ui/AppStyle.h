#pragma once

#include <QProxyStyle>

namespace brevanto {

// The application's style: Fusion, whose item text (the text of every plain label, button and
// check box) is drawn without Qt's cut of long runs (see drawUncutText): a label may show a text
// as long as a person or the service wrote it. Every one-line field it polishes keeps its text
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
};

} // namespace brevanto
