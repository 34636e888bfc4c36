/*
 * Serves two plain GET-style pages without keeping state: a JSON answer that says where today's
 * briefing is, and the HTML page found at that address.
 */
#include "BriefingRoutes.h"

#include <QDate>
#include <QUrl>

namespace brevanto::standin {

Reply BriefingRoutes::open(const StandinRequest &request)
{
    const QStringList &s = request.segments;
    if (s.size() == 3 && s.value(0) == QLatin1String("api") && s.value(1) == QLatin1String("briefing")
        && s.value(2) == QLatin1String("url")) {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // The path begins with a slash, so resolving it replaces the request's whole path and
        // keeps its scheme, host and port.
        const QUrl page = request.http.url().resolved(QUrl(QStringLiteral("/briefing/") + today));
        return StandinAnswer::json(QJsonObject{{"url", page.toString()}, {"date", today}});
    }
    // The second segment is not read: each date gets the same page.
    if (s.size() == 2 && s.value(0) == QLatin1String("briefing")) {
        StandinAnswer page;
        page.body = "<!doctype html><html><body style=\"font-family:sans-serif\"><h1>Your daily briefing</h1>"
                    "<p>The stand-in's briefing for today: nothing new on your threads.</p></body></html>";
        page.contentType = "text/html; charset=utf-8";
        return page;
    }
    return std::nullopt;
}

} // namespace brevanto::standin
