#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <optional>

namespace brevanto {

// Symbol names as the screens know them ("chevron.right", "person.circle.fill") mapped to the SVG
// images of the icon set installed under tools/icons. A name without a mapping draws a neutral
// placeholder, so a missing icon is visible instead of blank.
class Icons {
public:
    Icons() = delete;

    // The resource path of the SVG behind `symbolName`, or nullopt when the name has no mapping.
    static std::optional<QString> resourcePath(const QString &symbolName);
    static QStringList mappedSymbols();

    // The symbol drawn in `color`, `size` pixels square.
    static QPixmap pixmap(const QString &symbolName, int size, const QColor &color, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString &symbolName, const QColor &color, int size = 24);
};

} // namespace brevanto
