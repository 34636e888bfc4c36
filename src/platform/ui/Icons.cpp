/*
 * Turns symbol names into tinted pixmaps. A name goes through a map read once from a JSON resource
 * to an SVG path; the SVG is recoloured as text, rendered at the wanted pixel ratio and kept in a
 * cache shared by all callers. Whatever fails on the way ends in a drawn placeholder, so callers
 * always get a picture.
 */
#include "Icons.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSvgRenderer>

namespace brevanto {

namespace {

const QHash<QString, QString> &symbolMap()
{
    // Built on the first call and kept; if the JSON cannot be opened the map stays empty and every
    // symbol becomes a placeholder.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> out;
        QFile file(QStringLiteral(":/icons/symbols.json"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), it.value().toString());
        return out;
    }();
    return map;
}

QPixmap placeholder(int size, const QColor &color, qreal dpr)
{
    // The pixmap is allocated in device pixels but painted in logical ones: size 24 at ratio 2
    // gives 48 by 48 pixels, still addressed as 0 to 24.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor faint = color;
    faint.setAlphaF(color.alphaF() * 0.5f);
    // The stroke grows with the size but never falls below 1: size 24 gives 2, size 8 would give
    // 0.67 and gets 1.
    painter.setPen(QPen(faint, qMax(1.0, size / 12.0)));
    const qreal inset = size * 0.2;
    painter.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size * 0.12, size * 0.12);
    return pixmap;
}

} // namespace

std::optional<QString> Icons::resourcePath(const QString &symbolName)
{
    const auto it = symbolMap().constFind(symbolName);
    if (it == symbolMap().constEnd())
        return std::nullopt;
    return QStringLiteral(":/icons/") + it.value() + QStringLiteral(".svg");
}

QStringList Icons::mappedSymbols()
{
    QStringList names = symbolMap().keys();
    // A hash returns its keys in no fixed order; sorting makes the list repeatable.
    names.sort();
    return names;
}

QPixmap Icons::pixmap(const QString &symbolName, int size, const QColor &color, qreal devicePixelRatio)
{
    static QHash<QString, QPixmap> cache;
    // Everything that changes the picture is part of the key. HexArgb includes the alpha, so two
    // opacities of one colour do not share an entry.
    const QString key = symbolName + QLatin1Char('|') + QString::number(size) + QLatin1Char('|')
        + color.name(QColor::HexArgb) + QLatin1Char('|') + QString::number(devicePixelRatio);
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return it.value();

    QPixmap result;
    const auto path = resourcePath(symbolName);
    QFile file(path.value_or(QString()));
    if (path && file.open(QIODevice::ReadOnly)) {
        // The set draws with "currentColor"; give it ours and apply the opacity while painting.
        QByteArray svg = file.readAll();
        svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
        QSvgRenderer renderer(svg);
        if (renderer.isValid()) {
            result = QPixmap(QSize(size, size) * devicePixelRatio);
            result.setDevicePixelRatio(devicePixelRatio);
            result.fill(Qt::transparent);
            QPainter painter(&result);
            painter.setOpacity(color.alphaF());
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
    }
    // An unmapped name, an unreadable file and an invalid SVG all arrive here with a null pixmap.
    // The placeholder is cached as well, so the failed load is not tried again.
    if (result.isNull())
        result = placeholder(size, color, devicePixelRatio);
    cache.insert(key, result);
    return result;
}

QIcon Icons::icon(const QString &symbolName, const QColor &color, int size)
{
    QIcon icon;
    // Both renderings have the same logical size, which lets QIcon choose the one that suits the
    // screen's pixel ratio.
    icon.addPixmap(pixmap(symbolName, size, color, 1.0));
    icon.addPixmap(pixmap(symbolName, size, color, 2.0));
    return icon;
}

} // namespace brevanto
