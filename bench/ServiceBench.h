#pragma once

#include "app/state/AppState.h"

#include "PeerThread.h"

#include <QApplication>
#include <QTemporaryDir>

namespace brevanto::bench {

// The application as the thread screen's benchmarks run it: offscreen, with a data folder of this
// run, the service at a loopback peer on a thread of its own (which answers the briefing's
// address; the routes of what is measured are the benchmark's own), a key, and the application's
// state. Made first in main().
// The members are made in the order they are declared in, and that order is the set-up's.
class ServiceBench {
    // Before the application: the platform and the data folder are read as it starts.
    struct Environment {
        explicit Environment(const QTemporaryDir &dataRoot);
    };
    // After the peer: it answers the briefing's address, and the client is pointed at it.
    struct Client {
        explicit Client(PeerThread &peer);
    };

    QTemporaryDir m_dataRoot;
    Environment m_environment;
    QApplication m_app;

public:
    ServiceBench(int &argc, char **argv);

    PeerThread peer;

private:
    Client m_client;

public:
    AppState state;
};

// Scripts the run of a send in thread `threadId`: `answer` is its event stream.
void scriptRun(PeerThread &peer, const QString &threadId, const QByteArray &answer);
// The longest wait, in milliseconds, of the event loop from sending `task` in thread `threadId`
// until its run has streamed into a new thread screen (offscreen, 1200 by 800) and ended.
double runLongestWait(AppState &state, const QString &threadId, const QString &task);

} // namespace brevanto::bench
