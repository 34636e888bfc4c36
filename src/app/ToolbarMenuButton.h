#pragma once

#include "platform/ui/MenuButton.h"

namespace brevanto {

// The toolbar's round "More" button: as wide as it is high (a circle), or a capsule when its
// content is wider than high, whatever size the toolbar gives it.
class ToolbarMenuButton : public MenuButton {
    Q_OBJECT
public:
    explicit ToolbarMenuButton(QWidget *parent = nullptr);

    // The square whose side is the larger of the natural width and height.
    QSize sizeHint() const override;
    // Half the smaller side: a circle for a square, a capsule otherwise.
    static qreal cornerRadius(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace brevanto
