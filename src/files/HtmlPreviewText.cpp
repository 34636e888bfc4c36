#include "HtmlPreviewText.h"

#include <QList>
#include <QRegularExpression>
#include <QUrl>

namespace brevanto::htmlPreviewText {

QString environmentFileUrl(const QString &workspacePath)
{
    return QStringLiteral("env-file:///") + QString::fromLatin1(QUrl::toPercentEncoding(workspacePath, "/"));
}

QString resolveRelativePath(const QString &reference, const std::optional<QString> &basePath)
{
    QString result;
    if (reference.startsWith(QLatin1Char('/'))) {
        result = reference.mid(1);
    } else {
        QString r = reference;
        if (r.startsWith(QLatin1String("./")))
            r.remove(0, 2);
        QStringList list = basePath.value_or(QString()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString &segment : r.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (segment == QLatin1String("..")) {
                if (!list.isEmpty())
                    list.removeLast();
            } else if (segment != QLatin1String(".")) {
                list.append(segment);
            }
        }
        result = list.join(QLatin1Char('/'));
    }
    if (result.startsWith(QLatin1String("workspace/")))
        result.remove(0, 10);
    return result;
}

namespace {

QString rewritePass(const QString &html, const QString &pattern, int groups, const std::optional<QString> &basePath)
{
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid())
        return html;
    QList<QRegularExpressionMatch> matches;
    for (auto it = expression.globalMatch(html); it.hasNext();)
        matches.append(it.next());
    QString out = html;
    for (qsizetype i = matches.size() - 1; i >= 0; --i) {
        const QRegularExpressionMatch &match = matches.at(i);
        if (match.lastCapturedIndex() < groups)
            continue;
        const QString url = environmentFileUrl(resolveRelativePath(match.captured(2), basePath));
        const QString replacement = match.captured(1) + url
            + html.mid(match.capturedEnd(2), match.capturedEnd(0) - match.capturedEnd(2));
        out.replace(match.capturedStart(0), match.capturedLength(0), replacement);
    }
    return out;
}

} // namespace

QString rewriteRelativeResources(const QString &html, const std::optional<QString> &environmentId,
                                 const std::optional<QString> &basePath)
{
    if (!environmentId)
        return html;
    QString out = rewritePass(html, QStringLiteral(R"RE((src\s*=\s*["'])(?!https?://|data:|//|#)([^"']+)(["']))RE"), 3,
                              basePath);
    out = rewritePass(out,
                      QStringLiteral(R"RE((href\s*=\s*["'])(?!https?://|data:|//|#|mailto:|tel:)([^"']+\.css)([^"']*)(["']))RE"),
                      4, basePath);
    return out;
}

QString injectDarkStyle(const QString &html)
{
    static const QString style = QStringLiteral(
        "<style>\n"
        ":root { color-scheme: dark; }\n"
        "body { background-color: #1C1C1E; color: #FFFFFF; font-family: -apple-system, BlinkMacSystemFont, "
        "'Segoe UI', Roboto, Helvetica, Arial, sans-serif; padding: 16px; margin: 0; line-height: 1.6; }\n"
        "a { color: #0A84FF; }\n"
        "pre, code { background-color: rgba(255, 255, 255, 0.1); border-radius: 6px; padding: 2px 6px; "
        "font-family: 'SF Mono', Menlo, monospace; }\n"
        "pre { padding: 12px; overflow-x: auto; }\n"
        "img { max-width: 100%; height: auto; border-radius: 8px; }\n"
        "table { border-collapse: collapse; width: 100%; }\n"
        "th, td { border: 1px solid rgba(255, 255, 255, 0.2); padding: 8px 12px; text-align: left; }\n"
        "th { background-color: rgba(255, 255, 255, 0.1); }\n"
        "blockquote { border-left: 4px solid #0A84FF; margin-left: 0; padding-left: 16px; "
        "color: rgba(255, 255, 255, 0.8); }\n"
        "hr { border: none; border-top: 1px solid rgba(255, 255, 255, 0.2); }\n"
        "</style>");
    const QString lower = html.toLower();
    if (lower.contains(QLatin1String("<head>"))) {
        QString out = html;
        out.replace(QRegularExpression(QStringLiteral("<head>"), QRegularExpression::CaseInsensitiveOption),
                    QStringLiteral("<head>") + style);
        return out;
    }
    if (lower.contains(QLatin1String("<html>"))) {
        QString out = html;
        out.replace(QRegularExpression(QStringLiteral("<html>"), QRegularExpression::CaseInsensitiveOption),
                    QStringLiteral("<html><head>") + style + QStringLiteral("</head>"));
        return out;
    }
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n    <meta charset=\"UTF-8\">\n"
                          "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n    ")
        + style + QStringLiteral("\n</head>\n<body>\n    ") + html + QStringLiteral("\n</body>\n</html>");
}

QString schemeHandlerMimeType(const QString &path)
{
    const QString last = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : last.mid(dot + 1).toLower();
    static const QList<std::pair<QStringList, QString>> table = {
        {{"png"}, "image/png"},
        {{"jpg", "jpeg"}, "image/jpeg"},
        {{"gif"}, "image/gif"},
        {{"webp"}, "image/webp"},
        {{"svg"}, "image/svg+xml"},
        {{"css"}, "text/css"},
        {{"js"}, "application/javascript"},
        {{"json"}, "application/json"},
        {{"html", "htm"}, "text/html"},
        {{"txt"}, "text/plain"},
        {{"woff"}, "font/woff"},
        {{"woff2"}, "font/woff2"},
        {{"ttf"}, "font/ttf"},
        {{"otf"}, "font/otf"},
    };
    for (const auto &[extensions, type] : table) {
        if (extensions.contains(extension))
            return type;
    }
    return QStringLiteral("application/octet-stream");
}

} // namespace brevanto::htmlPreviewText
