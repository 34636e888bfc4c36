#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace brevanto {

// The reads of one collection that the client keeps a copy of: a store's list, the thread list,
// the listing of a folder that a screen shows; and the reads of one record that a screen or a
// store keeps a copy of: a page's environment, the thread's record, a card's status, the
// balance, the signed-in user. An answer is taken only when no read asked after it has been
// taken already and nothing was changed here since it was asked: otherwise it is older than
// what shows, and would bring back what the newer answer or the change took away. A read that a
// change overtook is asked again, unless a read asked after that change is on its way already:
// that one brings the change.
//
// Where the changes are counted is the collection's own affair: a store counts those of its
// list itself, and those of each of its records in RecordChanges; the files store counts those
// of each folder for every screen that shows it.
class CollectionReads {
public:
    // What a read carries from the moment it is asked.
    struct Read {
        quint64 number = 0;
        quint64 changes = 0;
    };
    enum class Answer { take, drop, askAgain };

    // A read about to be asked, while the collection's changes stand at `changes`.
    Read begin(quint64 changes);
    // What becomes of the read's answer, now that the changes stand at `changes`.
    Answer answered(const Read &read, quint64 changes);
    // What becomes of the read's failure: `take` passes it on. A failure asked before a change
    // that landed since says nothing of what shows now: it is dropped, or asked again as an
    // answer would be.
    Answer failed(const Read &read, quint64 changes) const;
    // Whether an answer asked after `read` has been taken: what `read` says then is old, also
    // that it failed.
    bool isOvertaken(const Read &read) const { return read.number <= m_taken; }
    // Every read on its way is dropped when it answers: the copy now stands for another account
    // or another folder.
    void forget() { m_taken = m_begun; }

    // The changes made here to a collection that counts its own.
    quint64 changes() const { return m_changes; }
    void changed() { ++m_changes; }

    // Asks for the collection through `ask` until an answer may be taken. Empty when the answer
    // is not to be shown, or when `owner`, which keeps `reads`, went meanwhile. A failure is
    // passed on, unless a newer answer has been taken meanwhile or a change landed here since it
    // was asked (see failed()). `changes` counts the collection's changes where `reads` does not.
    template <class List>
    static QCoro::Task<std::optional<List>> read(QObject *owner, CollectionReads *reads,
                                                 std::function<QCoro::Task<List>()> ask,
                                                 std::function<quint64()> changes = {});

private:
    quint64 m_begun = 0;
    quint64 m_taken = 0;
    // The changes that the latest read asked had seen.
    quint64 m_latestSaw = 0;
    quint64 m_changes = 0;
};

// The changes made here to the records of one kind, each record's counted on its own: an edit,
// a switch, a rename, a delete that landed. Only compared with themselves.
class RecordChanges {
public:
    quint64 of(const QString &id) const { return m_changes.value(id); }
    void changed(const QString &id) { m_changes.insert(id, ++m_count); }
    // Whether the record `id` was changed after the changes of all records stood at `count`
    // (an earlier latest()).
    bool changedSince(const QString &id, quint64 count) const { return of(id) > count; }
    quint64 latest() const { return m_count; }

    // Sends a write to the record `id` through `ask`, and counts it as a change made here once it
    // lands. Its answer is the record only when nothing else was changed here since the write was
    // asked: empty when a change that landed meanwhile is newer than what the answer holds (a
    // rename saved while a slow switch was on its way: the switch's answer still has the old
    // name), or when `owner`, which keeps `changes`, went meanwhile. A failure is passed on; it
    // changes nothing here. Every write whose answer replaces a record that the client shows
    // goes through here, so that no late answer takes back a later change.
    template <class Record>
    static QCoro::Task<std::optional<Record>> write(QObject *owner, RecordChanges *changes, QString id,
                                                    std::function<QCoro::Task<Record>()> ask);

private:
    QHash<QString, quint64> m_changes;
    quint64 m_count = 0;
};

template <class List>
QCoro::Task<std::optional<List>> CollectionReads::read(QObject *owner, CollectionReads *reads,
                                                       std::function<QCoro::Task<List>()> ask,
                                                       std::function<quint64()> changes)
{
    const QPointer<QObject> alive(owner);
    const auto changesNow = [&] { return changes ? changes() : reads->changes(); };
    for (;;) {
        const Read read = reads->begin(changesNow());
        std::optional<List> answer;
        try {
            answer = co_await ask();
        } catch (...) {
            if (!alive)
                co_return std::nullopt;
            const Answer failure = reads->failed(read, changesNow());
            if (failure == Answer::drop)
                co_return std::nullopt;
            if (failure == Answer::take)
                throw;
            continue;
        }
        if (!alive)
            co_return std::nullopt;
        switch (reads->answered(read, changesNow())) {
        case Answer::take:
            co_return answer;
        case Answer::drop:
            co_return std::nullopt;
        case Answer::askAgain:
            break;
        }
    }
}

template <class Record>
QCoro::Task<std::optional<Record>> RecordChanges::write(QObject *owner, RecordChanges *changes, QString id,
                                                        std::function<QCoro::Task<Record>()> ask)
{
    const QPointer<QObject> alive(owner);
    const quint64 asked = changes->latest();
    Record answer = co_await ask();
    if (!alive)
        co_return std::nullopt;
    const bool newest = !changes->changedSince(id, asked);
    changes->changed(id);
    if (!newest)
        co_return std::nullopt;
    co_return answer;
}

} // namespace brevanto
