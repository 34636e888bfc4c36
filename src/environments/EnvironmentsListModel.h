#pragma once

#include "model/Environment.h"

#include "platform/ListContent.h"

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
class EnvironmentsListModel : public QObject {
    Q_OBJECT
public:
    using Content = ListContent;
    enum class Option { edit, remove, cancel };

    EnvironmentsListModel(EnvironmentsManager &store, NotificationBus &bus, QObject *parent = nullptr);

    EnvironmentsManager &store() const { return m_store; }
    const QString &searchText() const { return m_searchText; }
    Content content() const;
    QList<AgentEnvironment> filteredEnvironments() const;
    static QList<AgentEnvironment> filter(const QList<AgentEnvironment> &environments, const QString &searchText);
    // A built-in environment offers nothing but Cancel.
    static QList<Option> options(const AgentEnvironment &environment);

    const std::optional<AgentEnvironment> &selectedEnvironment() const { return m_selected; }
    void select(const AgentEnvironment &environment);
    void closeDetail();
    void requestCreate();

    // Each showing of the list refreshes it.
    void appear();
    void retry();
    // Deletes the opened environment; on success the detail closes, on failure it stays open
    // and `deleteFailed` says why.
    QCoro::Task<> deleteSelected();
    // The options dialog's "Edit": the opened detail opens its editor.
    void requestEdit();

Q_SIGNALS:
    void changed();
    void selectionChanged();
    void createRequested();
    void optionsRequested();
    void deleteFailed(const QString &message);

private:
    EnvironmentsManager &m_store;
    NotificationBus &m_bus;
    QString m_searchText;
    std::optional<AgentEnvironment> m_selected;
};

} // namespace brevanto
