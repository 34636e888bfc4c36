#pragma once

#include "model/Environment.h"

#include "app/state/SelectableRecordList.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

class EnvironmentsManager;
class NotificationBus;

// The environment list apart from its widgets: what it shows, its filter, the window toolbar's
// notifications, and the options of an opened environment.
class EnvironmentsListModel : public SelectableRecordList<AgentEnvironment> {
    Q_OBJECT
public:
    EnvironmentsListModel(EnvironmentsManager &store, NotificationBus &bus, QObject *parent = nullptr);

    EnvironmentsManager &store() const { return m_store; }
    QList<AgentEnvironment> filteredEnvironments() const;
    static QList<AgentEnvironment> filter(const QList<AgentEnvironment> &environments, const QString &searchText);
    // A built-in environment offers nothing but Cancel.
    static QList<Option> options(const AgentEnvironment &environment);

    const std::optional<AgentEnvironment> &selectedEnvironment() const { return selectedRecord(); }

protected:
    bool hasRecords() const override;
    bool hasMatches() const override;
    void refresh() override;
    QCoro::Task<> deleteRecord(QString id) override;

private:
    EnvironmentsManager &m_store;
};

} // namespace brevanto
