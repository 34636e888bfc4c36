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

// "." or "..", each dot written as itself or as "%2e" in either case.
bool isDotSegment(QStringView segment)
{
    int dots = 0;
    for (qsizetype at = 0; at < segment.size(); ++dots) {
        if (dots == 2)
            return false;
        if (segment.at(at) == u'.')
            at += 1;
        else if (segment.sliced(at).startsWith(u"%2e", Qt::CaseInsensitive))
            at += 3;
        else
            return false;
    }
    return dots > 0;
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
    // The path part, up to the query or the fragment, read segment by segment in place.
    QStringView pathPart(path);
    for (qsizetype at = 0; at < pathPart.size(); ++at) {
        if (pathPart.at(at) == u'?' || pathPart.at(at) == u'#') {
            pathPart.truncate(at);
            break;
        }
    }
    for (const QStringView segment : pathPart.tokenize(u'/')) {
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
