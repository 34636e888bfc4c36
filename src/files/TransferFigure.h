#pragma once

#include <QHash>
#include <QString>

namespace brevanto {

// What a screen tells of the files of one kind it moves between this machine and a workspace
// (uploads, downloads, saves): the bytes moved and the bytes in all, summed over those under way,
// as "135.2 MB of 300.0 MB". It starts over once the last of them has ended.
class TransferFigure {
public:
    // A transfer begins; its number for the calls below.
    int begin();
    // The transfer has moved `done` of `total` bytes (`total` -1 while it is not known). True when
    // what shows changes: the figure moves by a thousandth of the whole, or its text changes.
    bool update(int transfer, qint64 done, qint64 total);
    // The transfer has ended, whole or not: it counts as done until the others end too.
    void end(int transfer);

    bool isRunning() const { return m_running > 0; }
    qint64 done() const;
    // -1 while a transfer's size is not known.
    qint64 total() const;
    // The thousandths moved, 0 to 1000; 0 while the whole is not known.
    int permille() const;
    // "135.2 MB of 300.0 MB", "135.2 MB" while the whole is not known; empty before any byte is
    // known.
    QString text() const;

private:
    struct Moved {
        qint64 done = 0;
        qint64 total = -1;
    };
    QHash<int, Moved> m_transfers;
    int m_running = 0;
    int m_next = 0;
};

} // namespace brevanto
