/*
 * Keeps one environment's detail page: the record, its storage use and the internet access switch.
 * Records read from the service or saved by an editor pass through one method that also brings the
 * switch up to date, unless a flip is still being sent. The reads and the send are coroutines that
 * the model may not outlive, so each watches it through a QPointer and checks that after waiting,
 * before touching members. The static helpers turn a record and byte counts into the rows and
 * figures shown.
 */
#include "EnvironmentDetailModel.h"

#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "service/APIError.h"
#include "service/EnvironmentsManager.h"

#include <QPointer>

#include <cmath>
#include <limits>

namespace brevanto {

namespace {
constexpr double bytesPerMB = 1024.0 * 1024.0;
constexpr double bytesPerGB = 1024.0 * 1024.0 * 1024.0;

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}
} // namespace

EnvironmentDetailModel::BarMetrics EnvironmentDetailModel::metrics(bool compact)
{
    if (compact)
        return {50, 2, 22, 26, 16};
    return {100, 4, 28, 34, 0};
}

// The switch is read from m_current because the parameter has been moved from by then. A record
// without the setting counts as off.
EnvironmentDetailModel::EnvironmentDetailModel(EnvironmentsManager &store, AgentEnvironment environment,
                                               QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_current(std::move(environment))
    , m_internetAccess(m_current.internetAccess.value_or(false))
    , m_confirmedInternetAccess(m_internetAccess)
{
}

// Below 0.01 GB, which is 10.24 MB, the use is given in MB so that small workspaces do not round
// to nothing: 5 MB reads "5.0 MB / 4 GB", while 512 MB reads "0.50 GB / 4 GB".
QString EnvironmentDetailModel::storageText(qint64 bytes)
{
    const double value = double(bytes);
    const double gb = value / bytesPerGB;
    if (gb < 0.01)
        return QString::asprintf("%.1f MB / %.0f GB", value / bytesPerMB, 4.0);
    return QString::asprintf("%.2f GB / %.0f GB", gb, 4.0);
}

// Use beyond the quota stays at 100, so the bar cannot overflow.
double EnvironmentDetailModel::storagePercentage(qint64 bytes)
{
    return std::min(double(bytes) / double(storageQuotaBytes) * 100.0, 100.0);
}

// Lit once the percentage passes the segment's lower edge. With 50 segments, index 1 starts at 2
// percent: at 3 percent indexes 0 and 1 are lit, at exactly 2 only index 0, and at 0 none.
bool EnvironmentDetailModel::isSegmentLit(int index, int segmentCount, double percentage)
{
    return percentage > double(index) / double(segmentCount) * 100.0;
}

QString EnvironmentDetailModel::storageAccessibleValue(double percentage)
{
    return Catalog::fill(L("%@ percent used"), {QString::asprintf("%.0f", percentage)});
}

// Fractions of a byte are dropped and a missing estimate gives 0; 1.5 MB becomes 1572864. Values
// qint64 cannot hold are clamped to its ends, since converting them directly would be undefined.
qint64 EnvironmentDetailModel::estimatedBytes(std::optional<double> megabytes)
{
    const double bytes = std::trunc(megabytes.value_or(0.0) * bytesPerMB);
    // NaN must be caught first: it compares false with both limits and would reach the cast.
    if (std::isnan(bytes))
        return 0;
    // 2^63 is exactly representable; anything from there on does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (bytes >= limit)
        return std::numeric_limits<qint64>::max();
    // Strictly below, because -2^63 itself still fits in a qint64.
    if (bytes < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(bytes);
}

QList<ConfigurationSection::Row> EnvironmentDetailModel::runtimeRows(const AgentEnvironment &environment)
{
    const RuntimeConfig *source = &environment.shownRuntimes();
    // The table points into the record instead of copying it, so it is good only while
    // `environment` lives. Its order is the order of the rows.
    const std::pair<const char *, const std::optional<QString> *> entries[] = {
        {"Python", &source->python}, {"Node.js", &source->nodejs}, {"Go", &source->go},  {"Rust", &source->rust},
        {"Java", &source->java},     {"Ruby", &source->ruby},      {"PHP", &source->php},
    };
    QList<ConfigurationSection::Row> rows;
    for (const auto &[label, version] : entries)
        if (hasText(*version))
            rows.append({QString::fromLatin1(label), **version});
    return rows;
}

// The order of the appends is the order on the page. The runtime section is added even without
// rows; the others are left out when they have nothing to show.
QList<ConfigurationSection> EnvironmentDetailModel::sections(const AgentEnvironment &e)
{
    using Kind = ConfigurationSection::Kind;
    QList<ConfigurationSection> out;
    out.append({Kind::runtimes, L("Runtime Versions"), runtimeRows(e), {}});

    if (e.packages) {
        ConfigurationSection packages{Kind::packages, QStringLiteral("Packages"), {}, {}};
        const std::pair<const char *, const std::optional<QStringList> *> lists[] = {
            {"System (apt)", &e.packages->system},
            {"Python (pip)", &e.packages->python},
            {"Node.js (npm)", &e.packages->node},
        };
        for (const auto &[label, list] : lists)
            if (*list && !(*list)->isEmpty())
                packages.rows.append({QString::fromLatin1(label), (*list)->join(QStringLiteral(", "))});
        // The record may carry a packages object whose lists are all missing or empty, which must
        // not leave a bare heading.
        if (!packages.rows.isEmpty())
            out.append(packages);
    }
    if (e.environmentVariables && !e.environmentVariables->isEmpty()) {
        ConfigurationSection section{Kind::variables, QStringLiteral("Environment Variables"), {}, {}};
        for (const EnvironmentVariable &variable : *e.environmentVariables)
            section.rows.append({variable.key, variable.value});
        out.append(section);
    }
    if (e.secrets && !e.secrets->isEmpty()) {
        ConfigurationSection section{Kind::secrets, QStringLiteral("Secrets"), {}, {}};
        // Whatever arrives as a secret's value, only the mask is ever shown.
        for (const EnvironmentSecret &secret : *e.secrets)
            section.rows.append({secret.key, secretMask()});
        out.append(section);
    }
    if (e.mcpServers && !e.mcpServers->isEmpty()) {
        ConfigurationSection section{Kind::mcpServers, QStringLiteral("MCP Servers"), {}, {}};
        for (const McpServer &server : *e.mcpServers)
            section.rows.append({server.name, server.type, server.enabled == false});
        out.append(section);
    }
    if (e.setupScripts && !e.setupScripts->isEmpty())
        out.append({Kind::setupScripts, QStringLiteral("Setup Scripts"), {}, *e.setupScripts});
    if (e.documentation && !e.documentation->isEmpty()) {
        ConfigurationSection section{Kind::contextFiles, QStringLiteral("Context Files"), {}, {}};
        // Only the file's name is listed; the row's second text stays empty.
        for (const DocumentationFile &file : *e.documentation)
            section.rows.append({file.name, QString()});
        out.append(section);
    }
    if (hasText(e.dockerfileExtensions))
        out.append({Kind::dockerfile, QStringLiteral("Dockerfile Extensions"), {}, {*e.dockerfileExtensions}});
    return out;
}

// Neither read waits for the other, so a failure in one does not hold back the other's result.
void EnvironmentDetailModel::appear()
{
    loadDetails();
    loadStorage();
}

void EnvironmentDetailModel::take(AgentEnvironment environment)
{
    // The person's flip on its way to the service is newer than any record read before it
    // landed: the switch and the record keep it.
    if (m_sendingInternetAccess) {
        environment.internetAccess = m_internetAccess;
    } else {
        // The confirmed value moves along with the switch, so a later failed send falls back to
        // this record's setting and not to an older one.
        m_internetAccess = environment.internetAccess.value_or(false);
        m_confirmedInternetAccess = m_internetAccess;
    }
    m_current = std::move(environment);
    emit changed();
}

// The store reference and the id are taken before the wait because the catch block needs them even
// when the model is gone.
QCoro::Task<> EnvironmentDetailModel::loadDetails()
{
    QPointer<EnvironmentDetailModel> self(this);
    EnvironmentsManager &store = m_store;
    const QString id = m_current.id;
    // A page that has already been read keeps its state during a refresh instead of going back to
    // loading.
    if (m_detailsRead.isNotRead()) {
        m_detailsRead = ReadState::loading();
        emit changed();
    }
    try {
        // Older than what shows, or than an edit saved since it was asked: not shown.
        const std::optional<AgentEnvironment> fresh = co_await store.readEnvironment(this, &m_reads, id);
        if (!self)
            co_return;
        if (fresh)
            take(*fresh);
        // An answer dropped as outdated still ends the loading state.
        if (!m_detailsRead.isLoaded()) {
            m_detailsRead = ReadState::loaded();
            emit changed();
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (APIError::isNotFound(failure)) {
            // Deleted elsewhere: it leaves the list, and the page says so instead of showing it
            // as if it were there.
            store.forgetEnvironment(id);
            // The list forgets the record before this check, so that happens even when the page
            // has been closed meanwhile.
            if (!self)
                co_return;
            // No retry is offered here, unlike for the other failures below.
            m_detailsRead = ReadState::notRead(L("This environment no longer exists."), {});
        } else {
            if (!self)
                co_return;
            // The retry may be called long after this read ended, so it holds the guarded pointer
            // and does nothing once the model is gone.
            m_detailsRead = ReadState::notRead(failure, [self] {
                if (self)
                    self->loadDetails();
            });
        }
        emit changed();
    }
}

QCoro::Task<> EnvironmentDetailModel::loadStorage()
{
    QPointer<EnvironmentDetailModel> self(this);
    m_loadingStorage = true;
    emit changed();
    EnvironmentsManager &store = m_store;
    const QString id = m_current.id;
    // Named, not a temporary of the co_await expression: GCC 12 destroys those twice.
    const std::function<QCoro::Task<qint64>()> ask = [&store, id] { return store.fetchStorageUsage(id); };
    std::optional<qint64> bytes;
    try {
        bytes = co_await CollectionReads::read(this, &m_storageReads, ask);
        // A newer read's answer shows already.
        if (!self || !bytes)
            co_return;
        m_storageUnknown.reset();
    } catch (...) {
        const QString why = describe(std::current_exception());
        Console::line(QStringLiteral("Failed to fetch storage: ") + why);
        if (!self)
            co_return;
        // The record's own estimate, when it has one; else the use is not known, and is not
        // shown as an empty workspace.
        if (m_current.estimatedStorageMB) {
            bytes = estimatedBytes(m_current.estimatedStorageMB);
            m_storageUnknown.reset();
        } else {
            m_storageUnknown = why;
        }
    }
    // When the use is unknown, the earlier byte count stays in place and m_storageUnknown carries
    // the reason.
    if (bytes)
        m_storageBytes = *bytes;
    m_loadingStorage = false;
    emit changed();
}

// A save of some other environment is ignored.
void EnvironmentDetailModel::showSaved(const AgentEnvironment &environment)
{
    if (environment.id == m_current.id)
        take(environment);
}

// Shares m_reads with loadDetails(), so the two are ordered against each other. If the read fails,
// the copy in the store's list is shown instead, and the page stays as it is when the list has
// none.
QCoro::Task<> EnvironmentDetailModel::reloadAfterEdit()
{
    QPointer<EnvironmentDetailModel> self(this);
    const QString id = m_current.id;
    try {
        const std::optional<AgentEnvironment> fresh = co_await m_store.readEnvironment(this, &m_reads, id);
        if (self && fresh)
            take(*fresh);
    } catch (...) {
        if (!self)
            co_return;
        for (const AgentEnvironment &listed : m_store.environments()) {
            if (listed.id == id) {
                take(listed);
                break;
            }
        }
    }
}

void EnvironmentDetailModel::setInternetAccessByUser(bool enabled)
{
    if (enabled == m_internetAccess)
        return;
    m_internetAccess = enabled;
    // The record is changed along with the switch so that both show the new position before the
    // service has answered.
    m_current.internetAccess = enabled;
    emit changed();
    // One send runs at a time; a flip made during it is picked up by the loop in
    // sendInternetAccess().
    if (!m_sendingInternetAccess)
        sendInternetAccess();
}

QCoro::Task<> EnvironmentDetailModel::sendInternetAccess()
{
    QPointer<EnvironmentDetailModel> self(this);
    EnvironmentsManager &store = m_store;
    const QString id = m_current.id;
    m_sendingInternetAccess = true;
    // Each round sends the position as it is at that moment. Turned on and then off during the
    // wait, `wanted` is true but the switch is false, so a second round sends false. Turned off
    // and on again during the wait, it matches and the loop ends.
    for (;;) {
        const bool wanted = m_internetAccess;
        try {
            co_await store.updateEnvironment(id, std::nullopt, std::nullopt, wanted);
        } catch (...) {
            if (!self)
                co_return;
            // Cleared before the signals, so a flip made in answer to them starts a new send.
            m_sendingInternetAccess = false;
            // Back to the last position the service accepted, or the last record taken; a newer
            // flip made during the failed send is dropped too.
            m_internetAccess = m_confirmedInternetAccess;
            m_current.internetAccess = m_confirmedInternetAccess;
            emit changed();
            emit internetAccessFailed(describe(std::current_exception()));
            co_return;
        }
        if (!self)
            co_return;
        m_confirmedInternetAccess = wanted;
        // Flipped again while this one was on its way: send the newest position too.
        if (m_internetAccess == wanted)
            break;
    }
    m_sendingInternetAccess = false;
}

} // namespace brevanto
