#include "TransferFigure.h"

#include "FileLabels.h"

#include "platform/Catalog.h"

namespace brevanto {

int TransferFigure::begin()
{
    ++m_running;
    m_transfers.insert(++m_next, Moved{});
    return m_next;
}

bool TransferFigure::update(int transfer, qint64 done, qint64 total)
{
    const auto found = m_transfers.find(transfer);
    if (found == m_transfers.end())
        return false;
    const int before = permille();
    const QString shown = text();
    *found = Moved{done, total};
    return permille() != before || (total < 0 && text() != shown);
}

void TransferFigure::end(int transfer)
{
    const auto found = m_transfers.find(transfer);
    if (found == m_transfers.end())
        return;
    // What it did not move counts as moved: the figure ends whole, whatever the end was.
    if (found->total >= 0)
        found->done = found->total;
    if (--m_running == 0)
        m_transfers.clear();
}

qint64 TransferFigure::done() const
{
    qint64 sum = 0;
    for (const Moved &moved : m_transfers)
        sum += moved.done;
    return sum;
}

qint64 TransferFigure::total() const
{
    qint64 sum = 0;
    for (const Moved &moved : m_transfers) {
        if (moved.total < 0)
            return -1;
        sum += moved.total;
    }
    return sum;
}

int TransferFigure::permille() const
{
    const qint64 whole = total();
    return whole > 0 ? int(std::min<qint64>(1000, done() * 1000 / whole)) : 0;
}

QString TransferFigure::text() const
{
    if (m_transfers.isEmpty())
        return {};
    const qint64 whole = total();
    // Nothing is known of a download before its answer begins: "Zero KB" would read as an empty file.
    if (whole < 0 && done() == 0)
        return {};
    const QString moved = fileLabels::formatFileSize(done());
    return whole < 0 ? moved : L("files_transfer_progress", {moved, fileLabels::formatFileSize(whole)});
}

} // namespace brevanto
