/*
 * Answers GET requests for a fixed table of short HTML pages and for PNG pictures under "images".
 * open() looks at the path's segments: two select a picture, one selects a page from pages(). What
 * it does not answer yields std::nullopt, while an unknown picture name gets a not-found answer.
 */
#include "TrialPages.h"

#include "RenderingScenario.h"

namespace brevanto::standin {

const QList<std::pair<QString, QString>> &TrialPages::pages()
{
    // Built on the first call and kept until exit, so the returned reference stays valid. A path
    // must be a single segment, since open() compares it with one segment, case included.
    static const QList<std::pair<QString, QString>> list{
        {QStringLiteral("help"), QStringLiteral("Help")},
        {QStringLiteral("support"), QStringLiteral("Support")},
        {QStringLiteral("privacy"), QStringLiteral("Privacy Policy")},
        {QStringLiteral("terms"), QStringLiteral("Terms of Use")},
        {QStringLiteral("content-policy"), QStringLiteral("Content Policy")},
        {QStringLiteral("sub-processors"), QStringLiteral("Sub-processors")},
        {QStringLiteral("data-deletion"), QStringLiteral("Data Deletion")},
        {QStringLiteral("imprint"), QStringLiteral("Imprint")},
    };
    return list;
}

Reply TrialPages::open(const StandinRequest &request)
{
    const QStringList &s = request.segments;
    if (!request.is(QHttpServerRequest::Method::Get))
        return std::nullopt;
    if (s.size() == 2 && s.value(0) == QLatin1String("images")) {
        const QByteArray bytes = RenderingScenario::webImage(s.value(1));
        if (bytes.isEmpty())
            return StandinAnswer::notFound();
        StandinAnswer answer;
        answer.body = bytes;
        answer.contentType = "image/png";
        return answer;
    }
    if (s.size() != 1)
        return std::nullopt;
    for (const auto &[path, title] : pages()) {
        if (s.first() != path)
            continue;
        StandinAnswer answer;
        answer.contentType = "text/html; charset=utf-8";
        // Both %1 take the title and %2 its lower-case form: "privacy" gives the heading "Privacy
        // Policy" and "its privacy policy here". Titles enter the markup unescaped, so the table
        // must hold HTML-ready text.
        answer.body = QStringLiteral(
                          "<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<style>body{font-family:sans-serif;max-width:40em;margin:4em auto;line-height:1.5;"
                          "color:#ddd;background:#1c1c1e}</style></head><body><h1>%1</h1>"
                          "<p>This is the local trial of Brevanto. The hosted service shows its %2 here; the "
                          "stand-in that answers this trial keeps only this short page.</p></body></html>")
                          .arg(title, title.toLower())
                          .toUtf8();
        return answer;
    }
    return std::nullopt;
}

} // namespace brevanto::standin
