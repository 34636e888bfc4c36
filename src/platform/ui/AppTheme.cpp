/*
 * Turns hex text into colours and hands out the palette built from them. colorFromHex() trims the
 * text, lets scanHex() read it into one number, then cuts that number into channels by the text's
 * length. Palette entries are either hex colours, which are opaque here, or white and black at
 * some opacity, which mix with whatever they are painted over. Each accessor keeps its colour in a
 * local static, so every call returns a reference to the same object.
 */
#include "AppTheme.h"

namespace brevanto {

namespace {

// Reads like a hex scanner does: an optional "0x" or "0X", then hex digits of either case up to the
// first character that is not one. Nothing scanned gives 0. At most eight characters reach here
// with a meaning, so the value cannot overflow 64 bits where it matters.
quint64 scanHex(QStringView text)
{
    qsizetype i = 0;
    // "0x" with nothing readable after it reads as the single digit 0, which is the same value.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        i = 2;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        // Each digit moves the earlier ones up four bits: "1A" gives 1, then 1 * 16 + 10 = 26.
        value = (value << 4) | quint64(digit);
    }
    return value;
}

// Opacity lets the surface below show through: 0.1 over the background's grey of 26 gives 0.1 *
// 255 + 0.9 * 26, about 49.
QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor black(qreal opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

} // namespace

QColor colorFromHex(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only the ends are trimmed, so "#1A1A1A" becomes six characters while a mark in the middle
    // stays and counts towards the length. Text without a letter or number ends up empty, because
    // both loops stop where begin meets end.
    while (begin < end && !text[begin].isLetterOrNumber())
        ++begin;
    while (end > begin && !text[end - 1].isLetterOrNumber())
        --end;
    const QStringView trimmed = text.mid(begin, end - begin);
    const quint64 v = scanHex(trimmed);

    // Opaque black stands for every length without a case below; the shorter layouts also keep
    // this alpha.
    int a = 255, r = 0, g = 0, b = 0;
    // The channel layout follows the length of the text, not how many digits were read.
    switch (trimmed.size()) {
    // Alpha comes first: "80FF0000" gives alpha 128 and red 255.
    case 8:
        a = int((v >> 24) & 0xFF);
        r = int((v >> 16) & 0xFF);
        g = int((v >> 8) & 0xFF);
        b = int(v & 0xFF);
        break;
    case 6:
        r = int((v >> 16) & 0xFF);
        g = int((v >> 8) & 0xFF);
        b = int(v & 0xFF);
        break;
    case 3:
        // Times 17 doubles the digit, as 0x11 is 17: F becomes 255 and 8 becomes 136, the same as
        // 88.
        r = int((v >> 8) & 0xF) * 17;
        g = int((v >> 4) & 0xF) * 17;
        b = int(v & 0xF) * 17;
        break;
    default:
        break;
    }
    return QColor(r, g, b, a);
}

const QColor &AppTheme::background()
{
    // Made on the first call, which C++ guards against threads racing to it, and kept until the
    // program ends, so callers may hold the reference.
    static const QColor c = colorFromHex(u"1A1A1A");
    return c;
}

const QColor &AppTheme::card()
{
    static const QColor c = colorFromHex(u"242424");
    return c;
}

const QColor &AppTheme::elevated()
{
    static const QColor c = colorFromHex(u"2A2A2A");
    return c;
}

const QColor &AppTheme::divider()
{
    static const QColor c = colorFromHex(u"2A2A2A");
    return c;
}

const QColor &AppTheme::accent()
{
    static const QColor c = colorFromHex(u"0080F7");
    return c;
}

const QColor &AppTheme::textPrimary()
{
    static const QColor c = white(1.0);
    return c;
}

const QColor &AppTheme::textSecondary()
{
    static const QColor c = white(0.6);
    return c;
}

const QColor &AppTheme::textTertiary()
{
    static const QColor c = white(0.4);
    return c;
}

const QColor &AppTheme::onAccent()
{
    static const QColor c = white(1.0);
    return c;
}

const QColor &AppTheme::prominentFill()
{
    static const QColor c = white(1.0);
    return c;
}

const QColor &AppTheme::onProminent()
{
    static const QColor c = QColor(0, 0, 0);
    return c;
}

const QColor &AppTheme::hoverFill()
{
    // Over the background's 26 this gives about 40, against about 72 for selectedFill(), so a
    // selected plate stands out from a hovered one.
    static const QColor c = white(0.06);
    return c;
}

const QColor &AppTheme::selectedFill()
{
    static const QColor c = white(0.2);
    return c;
}

const QColor &AppTheme::stripeFill()
{
    static const QColor c = white(0.05);
    return c;
}

const QColor &AppTheme::hairline()
{
    static const QColor c = white(0.1);
    return c;
}

const QColor &AppTheme::track()
{
    static const QColor c = white(0.16);
    return c;
}

const QColor &AppTheme::knob()
{
    static const QColor c = white(1.0);
    return c;
}

const QColor &AppTheme::scrim()
{
    // Halves what lies beneath: a channel of 255 drops to about 128.
    static const QColor c = black(0.5);
    return c;
}

const QColor &AppTheme::codeBackground()
{
    static const QColor c = black(0.3);
    return c;
}

const QColor &AppTheme::timeline()
{
    static const QColor c = white(0.15);
    return c;
}

const QColor &AppTheme::timelineDot()
{
    static const QColor c = white(0.6);
    return c;
}

const QColor &AppTheme::levelLit()
{
    static const QColor c = white(1.0);
    return c;
}

const QColor &AppTheme::levelUnlit()
{
    static const QColor c = white(0.25);
    return c;
}

const QColor &AppTheme::meterUnlit()
{
    static const QColor c = white(0.2);
    return c;
}

const QColor &AppTheme::symbolSecondary()
{
    static const QColor c = white(0.7);
    return c;
}

const QColor &AppTheme::symbolTile()
{
    // Grey 33, between the background's 26 and the card's 36.
    static const QColor c = colorFromHex(u"212121");
    return c;
}

const QColor &AppTheme::folder()
{
    static const QColor c = colorFromHex(u"5AB0FF");
    return c;
}

const QColor &AppTheme::warning()
{
    static const QColor c = colorFromHex(u"FF9F0A");
    return c;
}

const QColor &AppTheme::listHoverFill()
{
    // About 35 over the background, where hoverFill() gives about 40.
    static const QColor c = white(0.04);
    return c;
}

const QColor &AppTheme::controlFill()
{
    static const QColor c = white(0.12);
    return c;
}

const QColor &AppTheme::symbolCircle()
{
    static const QColor c = white(0.1);
    return c;
}

const QColor &AppTheme::avatarFill()
{
    static const QColor c = white(0.15);
    return c;
}

const QColor &AppTheme::toolbarInk()
{
    static const QColor c = white(0.85);
    return c;
}

} // namespace brevanto
