#pragma once

#include "platform/ReadState.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace brevanto {

// One choosable row of a picker: the agent or environment it stands for, as the sheet shows it.
struct PickerItem {
    QString id;
    QString title;
    // A short accent badge beside the details (the agent's model); empty for none.
    QString badge;
    // A line of details (the agent's instructions, the environment's description); empty for none.
    QString detail;
    // A leading symbol name; empty for none.
    QString symbol;

    bool operator==(const PickerItem &) const = default;
};

// What a picker sheet shows: the listed items, whether their list is loading or could not be
// read, and which one is chosen. The agent and environment pickers are both one of these, fed from
// their store; an open sheet follows every change, so a list that arrives while it is shown
// replaces "Loading...", and one that could not be read says why with Retry, never "No
// Environments".
class PickerModel : public QObject {
    Q_OBJECT
public:
    enum class Content { loading, notRead, empty, list };
    // When the loading state shows: only while nothing is listed yet (agents), or during every
    // load, even over a listed set (environments).
    enum class LoadingRule { whileEmpty, always };

    explicit PickerModel(LoadingRule rule, QObject *parent = nullptr);

    // A list that could not be read and has nothing to show from before is not read; one that
    // has (a cached list) shows it, with the failure beside it (readState()). Nothing read yet
    // is loading: empty only once a read said so.
    static Content content(LoadingRule rule, bool isLoading, bool hasItems, const ReadState &state = ReadState::loaded());
    Content content() const { return content(m_rule, m_isLoading, !m_items.isEmpty(), m_readState); }

    const QList<PickerItem> &items() const { return m_items; }
    bool isLoading() const { return m_isLoading; }
    // What the reads of the list gave, with the reason and Retry of one that failed.
    const ReadState &readState() const { return m_readState; }
    const std::optional<QString> &selectedId() const { return m_selectedId; }

    // Each emits `changed` only when the value differs.
    void setItems(QList<PickerItem> items);
    void setLoading(bool loading);
    void setReadState(const ReadState &state);
    void setSelectedId(const std::optional<QString> &id);

    // A row was chosen: the owner writes the selection.
    void choose(const QString &id) { Q_EMIT chosen(id); }

Q_SIGNALS:
    void changed();
    void chosen(const QString &id);

private:
    LoadingRule m_rule;
    QList<PickerItem> m_items;
    bool m_isLoading = false;
    ReadState m_readState = ReadState::loaded();
    std::optional<QString> m_selectedId;
};

} // namespace brevanto
