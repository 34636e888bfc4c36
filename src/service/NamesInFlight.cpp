#include "NamesInFlight.h"

#include "FolderNames.h"

#include "platform/ResetRegistry.h"
#include "platform/SignalWait.h"

namespace brevanto {

struct NamesInFlight::Reservation::Hold {
    QString folder;
    QString name;
    quint64 id = 0;
    bool held = true;

    void release()
    {
        if (!held)
            return;
        held = false;
        NamesInFlight::shared().giveBack(folder, name, id);
    }
    ~Hold() { release(); }
};

bool NamesInFlight::Reservation::isHeld() const
{
    return m_hold && m_hold->held;
}

void NamesInFlight::Reservation::release()
{
    if (m_hold)
        m_hold->release();
}

NamesInFlight::NamesInFlight(QObject *parent)
    : QObject(parent)
{
    // Nothing here is an account's data, and a write's name is taken for as long as it runs: the
    // start-up clean-up of an earlier run has nothing to do here.
    ResetRegistry::add(this, [this] { reset(); }, ResetRegistry::Holds::thisRunsRequests);
}

NamesInFlight &NamesInFlight::shared()
{
    // Kept for the life of the process: a write may end after the application object has gone.
    static NamesInFlight *const instance = new NamesInFlight;
    return *instance;
}

QString NamesInFlight::folderKey(const QString &environmentId, const QString &folder)
{
    // The folder as the service names it: no slash at either end, accents composed one way.
    QString path = folder;
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // The id's length first, so that no id and folder run into another pair's.
    return QString::number(environmentId.size()) + QLatin1Char(':') + environmentId
        + path.normalized(QString::NormalizationForm_C);
}

QString NamesInFlight::nameKey(const QString &name)
{
    return name.normalized(QString::NormalizationForm_C);
}

NamesInFlight::Reservation NamesInFlight::reserve(const QString &environmentId, const QString &folder,
                                                  const QString &name, Kind kind)
{
    const QString folderKeyText = folderKey(environmentId, folder);
    const QString nameKeyText = nameKey(name);
    const quint64 id = ++m_counter;
    m_writing[folderKeyText][nameKeyText].append(Entry{id, kind, name});
    Reservation reservation;
    reservation.m_hold = std::make_shared<Reservation::Hold>();
    reservation.m_hold->folder = folderKeyText;
    reservation.m_hold->name = nameKeyText;
    reservation.m_hold->id = id;
    return reservation;
}

bool NamesInFlight::isWriting(const QString &environmentId, const QString &folder, const QString &name) const
{
    return !m_writing.value(folderKey(environmentId, folder)).value(nameKey(name)).isEmpty();
}

void NamesInFlight::giveBack(const QString &folder, const QString &name, quint64 id)
{
    auto folderIt = m_writing.find(folder);
    if (folderIt == m_writing.end())
        return;
    auto nameIt = folderIt->find(name);
    if (nameIt == folderIt->end())
        return;
    for (qsizetype i = 0; i < nameIt->size(); ++i) {
        const Entry entry = nameIt->at(i);
        if (entry.id != id)
            continue;
        nameIt->removeAt(i);
        // Only a look that is open now can have missed what this write put there.
        if (!m_looks.empty())
            m_ended.append(Ended{folder, entry.kind, entry.name, ++m_counter});
        break;
    }
    if (nameIt->isEmpty())
        folderIt->erase(nameIt);
    if (folderIt->isEmpty())
        m_writing.erase(folderIt);
    Q_EMIT released();
}

QCoro::Task<> NamesInFlight::turn(Reservation reservation)
{
    if (!reservation.isHeld())
        co_return;
    const QString key = reservation.m_hold->folder;
    const QString name = reservation.m_hold->name;
    const quint64 id = reservation.m_hold->id;
    for (;;) {
        const QList<Entry> holders = m_writing.value(key).value(name);
        if (holders.isEmpty() || holders.first().id == id)
            co_return;
        bool mine = false;
        for (const Entry &entry : holders)
            mine = mine || entry.id == id;
        if (!mine)
            co_return;
        SignalWait ended(this, &NamesInFlight::released);
        co_await ended;
    }
}

NamesInFlight::Look::Look(QString environmentId, QString folder)
    : m_environmentId(std::move(environmentId))
    , m_folder(std::move(folder))
    , m_opened(++NamesInFlight::shared().m_counter)
{
    NamesInFlight::shared().m_looks[m_opened] += 1;
}

NamesInFlight::Look::~Look()
{
    NamesInFlight &record = NamesInFlight::shared();
    auto it = record.m_looks.find(m_opened);
    if (it != record.m_looks.end() && --it->second == 0)
        record.m_looks.erase(it);
    record.forgetEnded();
}

void NamesInFlight::Look::addTo(FolderNames &names) const
{
    const NamesInFlight &record = NamesInFlight::shared();
    const QString key = folderKey(m_environmentId, m_folder);
    const QHash<QString, QList<Entry>> writing = record.m_writing.value(key);
    for (const QList<Entry> &holders : writing) {
        for (const Entry &entry : holders)
            names.add(entry.name, entry.kind == Kind::folder);
    }
    for (const Ended &ended : record.m_ended) {
        if (ended.key == key && ended.at > m_opened)
            names.add(ended.name, ended.kind == Kind::folder);
    }
}

void NamesInFlight::forgetEnded()
{
    // An ended write matters only to the looks opened before it ended.
    const quint64 oldest = m_looks.empty() ? m_counter + 1 : m_looks.begin()->first;
    m_ended.removeIf([oldest](const Ended &ended) { return ended.at <= oldest; });
}

void NamesInFlight::reset()
{
    m_ended.clear();
}

} // namespace brevanto
