#pragma once

#include "platform/CollectionReads.h"
#include "platform/ReadState.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <exception>
#include <optional>

namespace brevanto {

class APIClient;

// What every store of the agent API publishes beside its data: a loading flag and the text of
// the last failure a screen should show. Also the store's generation, which reset() bumps so
// that requests begun for the previous account drop their results, and the reads of the store's
// list and of each of its records, which take an answer only while nothing newer shows
// (CollectionReads).
// A store's operations are coroutines that take their arguments by value: an id handed over
// from a row of the store's own list dies with that list when a refresh replaces it while the
// request is on the wire.
class ServiceStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading WRITE setLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> error READ error WRITE setError NOTIFY errorChanged)

public:
    bool isLoading() const { return m_isLoading; }
    // Screens that send their own requests through the store's client set it around them.
    void setLoading(bool loading);
    const std::optional<QString> &error() const { return m_error; }
    void setError(const std::optional<QString> &error);

    APIClient &apiClient() const;

    // Forgets the signed-in user's data. Sign-out runs it through the reset registry.
    virtual void reset();

    // Screens that write into the store after a wait of their own compare these, so that an
    // answer for the previous account never lands in the next one's data.
    quint64 generation() const { return m_generation; }
    bool isCurrent(quint64 generation) const { return generation == m_generation; }

    // A created record goes first in a list, once: a list read taken while it was made may list
    // it already. Every writer that puts a created record into a store's list goes through here.
    template <class T>
    static QList<T> withCreated(QList<T> list, const T &created)
    {
        list.removeIf([&created](const T &record) { return record.id == created.id; });
        list.prepend(created);
        return list;
    }

    // How many changes this application has made to the store's record `id` (a write that
    // landed). Only compared with itself.
    quint64 changesTo(const QString &id) const { return m_recordChanges.of(id); }

    // What the reads of the store's list gave: loaded (a cached list too), loading while nothing
    // is, or not read, with why and Retry. Every view of the list shows it; a list that could not
    // be read is never shown as an account without records.
    const ReadState &listState() const { return m_listState; }

    // Sends a write to the record `id` through `ask` and counts it as a change made here. Its
    // answer replaces the record through `replace` only when nothing else was changed here since
    // it was asked, and is then returned; otherwise the answer is older than what shows, the
    // list is read again, and nothing is returned: whoever keeps a copy of the record takes the
    // store's entry. Every write whose answer replaces one of the store's records comes through
    // here, the screens' own writes too. A failure is passed on and changes nothing.
    template <class Record>
    QCoro::Task<std::optional<Record>> writeRecord(QString id, std::function<QCoro::Task<Record>()> ask,
                                                   std::function<void(const Record &)> replace)
    {
        const QPointer<ServiceStore> alive(this);
        const quint64 started = m_generation;
        const std::optional<Record> newest =
            co_await RecordChanges::write<Record>(this, &m_recordChanges, std::move(id), std::move(ask));
        if (!alive || !isCurrent(started))
            co_return std::nullopt;
        // A read of the list asked before this landed does not show it.
        listChanged();
        if (newest) {
            replace(*newest);
            co_return newest;
        }
        co_await readListAgain();
        co_return std::nullopt;
    }

Q_SIGNALS:
    void isLoadingChanged();
    void errorChanged();
    void listStateChanged();

protected:
    explicit ServiceStore(QObject *parent = nullptr);

    // How many times in all a store tries one of its requests.
    static constexpr int attempts = 3;

    // Sets `isLoading` and clears `error` now, and clears `isLoading` when it ends (also when an
    // exception leaves the operation), unless a reset came in between. A store that went while
    // the operation waited (its owner torn down) is left alone: the operation is then no longer
    // current.
    class LoadingScope {
    public:
        explicit LoadingScope(ServiceStore &store);
        ~LoadingScope();
        LoadingScope(const LoadingScope &) = delete;
        LoadingScope &operator=(const LoadingScope &) = delete;

        bool isCurrent() const { return m_store && m_store->isCurrent(m_generation); }

    private:
        QPointer<ServiceStore> m_store;
        quint64 m_generation;
    };

    // Reads the store's list through `ask`: empty when the answer is older than what shows (see
    // CollectionReads::read). `changes` counts the list's changes where the store does not.
    template <class List>
    QCoro::Task<std::optional<List>> readList(std::function<QCoro::Task<List>()> ask,
                                              std::function<quint64()> changes = {})
    {
        return CollectionReads::read<List>(this, &m_listReads, std::move(ask), std::move(changes));
    }
    // Reads the store's list through `ask` and shows an answer that may be taken through `show`:
    // the one road by which a list read reaches what the store shows, keeping `listState`. A
    // failure leaves the list as it was, makes the state not read, and is passed on.
    template <class List>
    QCoro::Task<> loadList(std::function<QCoro::Task<List>()> ask, std::function<void(const List &)> show)
    {
        const QPointer<ServiceStore> alive(this);
        const quint64 started = m_generation;
        if (!m_listState.isLoaded())
            setListState(ReadState::loading());
        std::optional<List> listed;
        try {
            listed = co_await readList<List>(std::move(ask));
        } catch (...) {
            if (alive && isCurrent(started))
                setListState(ReadState::notRead(std::current_exception(), [this] { readListAgain(); }));
            throw;
        }
        if (!alive || !isCurrent(started) || !listed)
            co_return;
        show(*listed);
        setListState(ReadState::loaded());
    }
    // Reads the list once more, for Retry and after a write whose answer was older than what
    // shows; its failure shows through `listState`.
    QCoro::Task<> readListAgain();
    // The store's own read of its list, as its screens ask for it.
    virtual QCoro::Task<> fetchList();
    // A list that shows without a read (the cached one) counts as loaded.
    void setListLoaded() { setListState(ReadState::loaded()); }

    // A change made here to the store's list (a write's answer patched it): a read asked before
    // it is not shown.
    void listChanged() { m_listReads.changed(); }
    // Reads the record `id` through `ask` for a screen that keeps its own copy of it, whose reads
    // `reads` (held by `owner`) tells apart: empty when the answer is older than what the screen
    // shows, or than a change this application made to the record since it was asked (see
    // CollectionReads::read).
    template <class Record>
    QCoro::Task<std::optional<Record>> readRecord(QObject *owner, CollectionReads *reads, const QString &id,
                                                  std::function<QCoro::Task<Record>()> ask)
    {
        return CollectionReads::read<Record>(owner, reads, std::move(ask), [this, id] { return changesTo(id); });
    }
    // A write to the record `id` landed: a read of it asked before is not shown.
    void recordChanged(const QString &id) { m_recordChanges.changed(id); }
    const RecordChanges &recordChanges() const { return m_recordChanges; }
    // What the store lists now is another collection: no read asked before is shown.
    void forgetListReads() { m_listReads.forget(); }

    // Patching a list after a write instead of fetching it again.
    template <class T>
    static QList<T> removingId(QList<T> list, const QString &id)
    {
        list.removeIf([&id](const T &record) { return record.id == id; });
        return list;
    }
    // Replaces the first record with `id` by `record`, in place; an unknown id changes nothing.
    template <class T>
    static QList<T> replacingFirst(QList<T> list, const QString &id, const T &record)
    {
        const auto found = std::find_if(list.begin(), list.end(), [&id](const T &r) { return r.id == id; });
        if (found != list.end())
            *found = record;
        return list;
    }

private:
    void setListState(const ReadState &state);

    bool m_isLoading = false;
    ReadState m_listState;
    std::optional<QString> m_error;
    quint64 m_generation = 0;
    CollectionReads m_listReads;
    RecordChanges m_recordChanges;
};

} // namespace brevanto
