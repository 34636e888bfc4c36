#pragma once

#include "model/Environment.h"
#include "platform/CollectionReads.h"
#include "platform/ReadState.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace brevanto {

class EnvironmentsManager;

// One read-only section of an environment's configuration.
struct ConfigurationSection {
    enum class Kind { runtimes, packages, variables, secrets, mcpServers, setupScripts, contextFiles, dockerfile };
    struct Row {
        QString key;   // runtime label, package list, variable or secret key, server or file name
        QString value; // version, packages, value, the mask, or a server's type
        bool disabled = false; // an MCP server switched off
    };

    Kind kind;
    QString title;
    QList<Row> rows;
    // Setup scripts and the container-file extension, each shown whole as a code block.
    QStringList blocks;
};

// What the environment detail shows and does, apart from its widgets: a fresh copy of the
// environment, its storage use, and the agents' internet-access switch.
class EnvironmentDetailModel : public QObject {
    Q_OBJECT
public:
    // 4 GB of 2^30 bytes: the storage a workspace may use, and what fills the bar.
    static constexpr qint64 storageQuotaBytes = qint64(1) << 32;

    struct BarMetrics {
        int segmentCount;
        int segmentSpacing;
        int segmentHeight;
        int nameSize;
        int sectionMargin;
    };
    static BarMetrics metrics(bool compact);

    EnvironmentDetailModel(EnvironmentsManager &store, AgentEnvironment environment, QObject *parent = nullptr);

    // The record as the screen shows it now, switch included: what the editor opens on.
    const AgentEnvironment &environment() const { return m_current; }
    qint64 storageBytes() const { return m_storageBytes; }
    bool isLoadingStorage() const { return m_loadingStorage; }
    // Why the storage use could not be read, when it is not known at all (no read answered and
    // the record holds no estimate): the card says so and offers to read it again.
    const std::optional<QString> &storageUnknown() const { return m_storageUnknown; }
    bool internetAccess() const { return m_internetAccess; }
    // What the read of the record gave: the page shows the list's copy until then, and says so,
    // with Retry, when the read fails; a record that is gone at the service says that instead.
    const ReadState &detailsRead() const { return m_detailsRead; }

    static QString storageText(qint64 bytes);
    // The storage line while the use is not known: no figure stands in for it.
    static QString unknownStorageText() { return QStringLiteral("– / 4 GB"); }
    static double storagePercentage(qint64 bytes);
    static bool isSegmentLit(int index, int segmentCount, double percentage);
    static QString storageAccessibleValue(double percentage);
    // A stored estimate in megabytes as bytes, clamped to what a signed 64-bit count holds.
    static qint64 estimatedBytes(std::optional<double> megabytes);

    // The sections of the configuration in their order; a section without content is left out.
    static QList<ConfigurationSection> sections(const AgentEnvironment &environment);
    // The runtime rows: the environment's versions, else its package versions, else the defaults.
    static QList<ConfigurationSection::Row> runtimeRows(const AgentEnvironment &environment);

    // Every appearance fetches the environment and its storage use again.
    void appear();
    QCoro::Task<> loadDetails();
    QCoro::Task<> loadStorage();
    // After the editor closed: the fresh copy, else the store's.
    QCoro::Task<> reloadAfterEdit();
    // The environment as a save of the editor left it, shown at once while the reload is on its
    // way: the page never shows what the person just changed as it was before.
    void showSaved(const AgentEnvironment &environment);

    // The person flipped the switch. Only such flips reach the service, one update at a time,
    // the latest position winning; a failed update puts the switch back where the service has it.
    void setInternetAccessByUser(bool enabled);

Q_SIGNALS:
    void changed();
    void internetAccessFailed(const QString &message);

private:
    QCoro::Task<> sendInternetAccess();
    void take(AgentEnvironment environment);

    EnvironmentsManager &m_store;
    AgentEnvironment m_current;
    qint64 m_storageBytes = 0;
    bool m_loadingStorage = false;
    bool m_internetAccess;
    // The position the service last confirmed or reported.
    bool m_confirmedInternetAccess;
    bool m_sendingInternetAccess = false;
    std::optional<QString> m_storageUnknown;
    ReadState m_detailsRead = ReadState::loaded();
    // The reads of the record and of its storage use: an answer older than what shows is not
    // shown (the store counts the record's changes).
    CollectionReads m_reads;
    CollectionReads m_storageReads;
};

} // namespace brevanto
