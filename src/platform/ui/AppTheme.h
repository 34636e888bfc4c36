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

    // Text and symbols on the accent colour or on a selected plate.
    static const QColor &onAccent();
    // The bright capsule of a screen's one main button, and its label.
    static const QColor &prominentFill();
    static const QColor &onProminent();
    // Plates under rows and menu items: while the pointer is over one, while one is selected, and
    // every other row of a long table (and a table's header band).
    static const QColor &hoverFill();
    static const QColor &selectedFill();
    static const QColor &stripeFill();
    // A list row under the pointer: quieter than a menu item's plate.
    static const QColor &listHoverFill();
    // The round plate of a symbol-only control (cancel), of a row's symbol, of an avatar.
    static const QColor &controlFill();
    static const QColor &symbolCircle();
    static const QColor &avatarFill();
    // Text and symbols drawn straight on the window's toolbar.
    static const QColor &toolbarInk();
    // Thin lines and outlines on the background: a table header's bottom edge, a card's border.
    static const QColor &hairline();
    // The empty part of a track: a switch that is off, a progress bar.
    static const QColor &track();
    static const QColor &knob();
    // Dims what lies under an overlay or a loading picture.
    static const QColor &scrim();
    // Behind code in rendered text.
    static const QColor &codeBackground();
    // The line that joins an agent's steps, and each step's dot on it.
    static const QColor &timeline();
    static const QColor &timelineDot();
    // Segments of a level or a meter: lit, and unlit in a row of symbols or of bars.
    static const QColor &levelLit();
    static const QColor &levelUnlit();
    static const QColor &meterUnlit();
    // A symbol a step quieter than the text around it (a close cross, a legend's mark).
    static const QColor &symbolSecondary();
    // The square behind a record's symbol in a list.
    static const QColor &symbolTile();
    static const QColor &folder();
    // Something went wrong and can be retried: the symbol above an error text.
    static const QColor &warning();
};

} // namespace brevanto
