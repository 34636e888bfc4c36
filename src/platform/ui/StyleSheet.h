#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace brevanto {

// The one style sheet of the application, generated from AppTheme. Screens never style themselves:
// they pick a look by setting the kit's "textRole" or "surface" property on a widget.
class StyleSheet {
public:
    StyleSheet() = delete;

    static QString application();
    // The dark palette, the style and the style sheet on the whole application.
    static void install(QApplication &app);
    // "#AARRGGBB", the form style sheets read with opacity.
    static QString css(const QColor &color);
};

} // namespace brevanto
