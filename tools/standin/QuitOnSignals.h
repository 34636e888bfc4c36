#pragma once

#include <QObject>

class QSocketNotifier;

namespace brevanto::standin {

// Ends the application's event loop when the process is asked to stop (SIGTERM, as the local
// trial stops the stand-in; SIGINT from a terminal; SIGHUP when the terminal goes). The signal is
// only noted; the loop ends once the work under way is done, so a write in progress finishes
// and what comes after the loop (the last changes written out) still runs.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject *parent = nullptr);
    ~QuitOnSignals() override;

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace brevanto::standin
