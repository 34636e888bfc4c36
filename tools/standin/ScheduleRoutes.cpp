#include "ScheduleRoutes.h"

namespace brevanto::standin {

using Method = QHttpServerRequest::Method;

Reply ScheduleRoutes::agentApi(const StandinRequest &request)
{
    const QStringList &s = request.segments;
    if (s.value(0) != QLatin1String("schedules"))
        return std::nullopt;
    if (s.size() == 1 && request.is(Method::Get)) {
        QJsonArray data;
        for (const QJsonObject &schedule : m_schedules.of(request.user))
            data.append(schedule);
        return StandinAnswer::list(data);
    }
    return std::nullopt;
}

} // namespace brevanto::standin
