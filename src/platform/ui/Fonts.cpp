#include "Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace brevanto {

QFont Fonts::system(qreal size, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    return font;
}

QFont Fonts::monospaced(qreal size, QFont::Weight weight)
{
    // Resolved once: inline code asks for this font for every run it formats.
    static const QFont fixed = [] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        if (!QFontInfo(font).fixedPitch()) {
            // The desktop's fixed font can resolve to a proportional one (no desktop settings, a
            // font set that maps "monospace" elsewhere): code and logs then lose their columns.
            // Ask by the common fixed-width families instead, and for any fixed-pitch font after.
            font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
                              QStringLiteral("Liberation Mono"), QStringLiteral("Menlo"), QStringLiteral("monospace")});
            font.setStyleHint(QFont::Monospace);
            font.setFixedPitch(true);
        }
        return font;
    }();
    QFont font = fixed;
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    return font;
}

QFont Fonts::serifItalic(qreal size, QFont::Weight weight)
{
    QFont font;
    // Georgia where it is installed; otherwise the closest serif the system has.
    font.setFamilies({QStringLiteral("Georgia"), QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif"),
                      QStringLiteral("Liberation Serif")});
    font.setStyleHint(QFont::Serif);
    font.setItalic(true);
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    return font;
}

} // namespace brevanto
