#include "Fonts.h"

#include <QFontDatabase>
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
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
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
