#pragma once

#include <QColor>
#include <QStringView>

namespace brevanto {

// Colours from hex text: "RRGGBB", "AARRGGBB" or "RGB", with or without a leading "#" or "0x".
// Anything else gives opaque black; it never fails.
QColor colorFromHex(QStringView text);

// The one dark palette every screen draws with. Each colour is made once, on first use.
class AppTheme {
public:
    AppTheme() = delete;

    static const QColor &background();
    static const QColor &card();
    static const QColor &elevated();
    // Same value as elevated(), kept apart so lines and raised fills can change independently.
    static const QColor &divider();
    static const QColor &accent();
    static const QColor &textPrimary();
    static const QColor &textSecondary();
    static const QColor &textTertiary();
};

} // namespace brevanto
