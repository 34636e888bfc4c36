#pragma once

#include <QByteArray>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

class QHttpServerResponder;

namespace brevanto::standin {

class KeptParts;

// One request as a routes module sees it.
struct StandinRequest {
    const QHttpServerRequest &http;
    // The path after "/v1" or "/api" (the whole path for open routes), split at each "/".
    QStringList segments;
    // The signed-in user: the identity token's subject on the web-app API, the owner of the API
    // key on the agent API; empty on open routes.
    QString user;

    QHttpServerRequest::Method method() const { return http.method(); }
    bool is(QHttpServerRequest::Method m) const { return http.method() == m; }
    // The body as a JSON object; empty when it is none.
    QJsonObject body() const;
    QString path() const { return segments.join(QLatin1Char('/')); }
    QString query(const QString &name) const;
};

struct StandinAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    // Set when the answer is streamed: handed the responder instead of writing `body`.
    std::function<void(QHttpServerResponder &)> stream;

    static StandinAnswer json(const QJsonValue &value, int status = 200);
    static StandinAnswer error(int status, const QString &message);
    static StandinAnswer notFound() { return error(404, QStringLiteral("not found")); }
    static StandinAnswer success() { return json(QJsonObject{{QStringLiteral("success"), true}}); }
    // The agent API's list envelope around `data`.
    static StandinAnswer list(const QJsonArray &data);
};

using Reply = std::optional<StandinAnswer>;

// The routes of one room of the service. The stand-in asks every registered module in turn and
// answers 404 when none takes the request. A module answers only what it knows (std::nullopt
// otherwise), and keeps its data per user (see PerUser) so each account sees only its own.
class StandinRoutes {
public:
    virtual ~StandinRoutes() = default;
    // The agent API, under "/v1/".
    virtual Reply agentApi(const StandinRequest &) { return std::nullopt; }
    // The web-app API, under "/api/".
    virtual Reply webApp(const StandinRequest &) { return std::nullopt; }
    // Any path, asked before credentials are checked: for the few routes that need none.
    virtual Reply open(const StandinRequest &) { return std::nullopt; }

    // What the module keeps, for a trial that resumes where it stopped, under the module's
    // `storeName`; a module without one keeps nothing worth resuming. Large pieces (a run's log,
    // a file's bytes) go through `parts`, which writes them only when they changed.
    virtual QString storeName() const { return {}; }
    virtual QJsonObject save(KeptParts &) const { return {}; }
    virtual void restore(const QJsonObject &, KeptParts &) {}
};

// Data kept apart for every user, made on first use from `seed` (a default value otherwise).
// References stay valid while other users' data is made.
template <class T>
class PerUser {
public:
    PerUser() = default;
    explicit PerUser(std::function<T()> seed)
        : m_seed(std::move(seed))
    {
    }

    T &of(const QString &user)
    {
        auto found = m_data.find(user);
        if (found == m_data.end())
            found = m_data.emplace(user, m_seed ? m_seed() : T{}).first;
        return found->second;
    }
    const T *find(const QString &user) const
    {
        const auto found = m_data.find(user);
        return found == m_data.end() ? nullptr : &found->second;
    }
    // Every user's data, for what spans users (a live run found by its serial).
    template <class F>
    void forEach(F &&visit)
    {
        for (auto &[user, data] : m_data)
            visit(user, data);
    }
    template <class F>
    void forEach(F &&visit) const
    {
        for (const auto &[user, data] : m_data)
            visit(user, data);
    }
    // Replaces the user's data (a restored trial).
    void set(const QString &user, T data) { m_data.insert_or_assign(user, std::move(data)); }

private:
    std::map<QString, T> m_data;
    std::function<T()> m_seed;
};

// Each user's list of objects as one JSON object (user -> array), and back.
QJsonObject saveLists(const PerUser<QList<QJsonObject>> &lists);
void restoreLists(PerUser<QList<QJsonObject>> &lists, const QJsonObject &saved);

// The position of the object whose "id" is `id` in `list`, or -1.
template <class List>
qsizetype indexOfId(const List &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i)[QStringLiteral("id")].toString() == id)
            return i;
    }
    return -1;
}

} // namespace brevanto::standin
