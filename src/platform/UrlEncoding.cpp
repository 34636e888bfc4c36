#include "UrlEncoding.h"

#include <QByteArray>
#include <QHostAddress>
#include <QUrl>
#include <QStringList>

namespace brevanto {

namespace {

QString encode(const QString &text, const QByteArray &keep)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(keep));
}

bool isDotSegment(QString segment)
{
    segment.replace(QLatin1String("%2e"), QLatin1String("."), Qt::CaseInsensitive);
    return segment == QLatin1String(".") || segment == QLatin1String("..");
}

} // namespace

QString UrlEncoding::pathSegment(const QString &text)
{
    // toPercentEncoding keeps the unreserved characters (letters, digits, "-._~") by itself.
    return encode(text, {});
}

QString UrlEncoding::workspacePath(const QString &path)
{
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString &segment : segments)
        segment = pathSegment(segment);
    return segments.join(QLatin1Char('/'));
}

QString UrlEncoding::queryValue(const QString &text)
{
    return encode(text, QByteArrayLiteral("/"));
}

bool UrlEncoding::hasDotSegment(const QString &path)
{
    const QString pathPart = path.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    const QStringList segments = pathPart.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (isDotSegment(segment))
            return true;
    }
    return false;
}

bool UrlEncoding::maySendCredentials(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

} // namespace brevanto
