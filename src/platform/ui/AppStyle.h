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
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
};

} // namespace brevanto
