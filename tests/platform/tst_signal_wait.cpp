#include "platform/SignalWait.h"

#include <QCoroTask>
#include <QtTest>

#include <optional>

using namespace brevanto;

namespace {

class Emitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ended();
    void endedWith(int value);
};

struct Heard {
    int resumes = 0;
    std::optional<bool> result;
};

QCoro::Task<> waitForEnd(Emitter *emitter, bool withArgument, Heard &heard)
{
    const bool arrived = withArgument ? co_await SignalWait(emitter, &Emitter::endedWith)
                                      : co_await SignalWait(emitter, &Emitter::ended);
    ++heard.resumes;
    heard.result = arrived;
}

// The shape of a store that waits while another caller's work runs: each notice makes it look
// again, and it goes on only once the work is over.
QCoro::Task<> waitWhile(Emitter *emitter, const bool &busy, Heard &heard)
{
    while (busy) {
        const bool arrived = co_await SignalWait(emitter, &Emitter::ended);
        ++heard.resumes;
        if (!arrived)
            co_return;
    }
    heard.result = true;
}

void turn()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

class SignalWaitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whatever happens to the sender within one turn, the waiting coroutine goes on once, on a
    // later turn, and learns whether the sender is still there.
    void resumesOnceOnALaterTurn_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<bool>("withArgument");
        QTest::addColumn<bool>("result");
        QTest::newRow("one notice") << "n" << false << true;
        QTest::newRow("two notices in one turn") << "nn" << false << true;
        QTest::newRow("two notices with an argument") << "nn" << true << true;
        QTest::newRow("sender deleted while waiting") << "d" << false << false;
        QTest::newRow("a notice, then the sender deleted") << "nd" << false << false;
    }
    void resumesOnceOnALaterTurn()
    {
        QFETCH(QString, events);
        QFETCH(bool, withArgument);
        QFETCH(bool, result);
        auto *emitter = new Emitter;
        Heard heard;
        waitForEnd(emitter, withArgument, heard);
        for (const QChar event : events) {
            if (event == u'd') {
                delete emitter;
                emitter = nullptr;
            } else if (withArgument) {
                Q_EMIT emitter->endedWith(7);
            } else {
                Q_EMIT emitter->ended();
            }
        }
        // Not inside the emit, nor inside the sender's destructor.
        QCOMPARE(heard.resumes, 0);
        turn();
        QCOMPARE(heard.resumes, 1);
        QCOMPARE(heard.result, std::optional<bool>(result));
        if (emitter) {
            Q_EMIT emitter->ended();
            turn();
            QCOMPARE(heard.resumes, 1);
        }
        delete emitter;
    }

    // Notices queued before the first was heard do not reach the next wait of the same
    // coroutine: it goes on with the next notice sent after it began.
    void aWaitAgainHearsOnlyLaterNotices()
    {
        Emitter emitter;
        bool busy = true;
        Heard heard;
        waitWhile(&emitter, busy, heard);
        Q_EMIT emitter.ended();
        Q_EMIT emitter.ended();
        Q_EMIT emitter.ended();
        turn();
        QCOMPARE(heard.resumes, 1);
        QVERIFY(!heard.result);

        busy = false;
        Q_EMIT emitter.ended();
        turn();
        QCOMPARE(heard.resumes, 2);
        QCOMPARE(heard.result, std::optional<bool>(true));
    }

    // A wait made before the work starts hears an end that came before it was awaited.
    void aWaitListensFromItsConstruction()
    {
        Emitter emitter;
        bool resumed = false;
        auto waiter = [](Emitter *emitter, bool &resumed) -> QCoro::Task<> {
            SignalWait ended(emitter, &Emitter::ended);
            QMetaObject::invokeMethod(emitter, [emitter] { Q_EMIT emitter->ended(); }, Qt::QueuedConnection);
            // Two turns pass before it is awaited: the end is heard meanwhile.
            co_await SignalWait(emitter, &Emitter::endedWith);
            resumed = co_await ended;
        };
        waiter(&emitter, resumed);
        turn();
        Q_EMIT emitter.endedWith(1);
        turn();
        QVERIFY(resumed);
    }
};

QTEST_GUILESS_MAIN(SignalWaitTest)
#include "tst_signal_wait.moc"
