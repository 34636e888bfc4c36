/*
 * Checks how NotificationBus delivers by name and how long an observer lasts. Each test has a bus
 * of its own, ties lambdas to QObject contexts, posts, and then reads what the lambdas recorded in
 * local variables. No test turns the event loop, so post() has to call the handlers before it
 * returns.
 */
#include "platform/NotificationBus.h"

#include <QtTest>

#include <memory>

using namespace brevanto;

class NotificationBusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deliversSynchronouslyToObserversOfTheNameOnly()
    {
        NotificationBus center;
        QObject context;
        QStringList seen;
        center.addObserver(QStringLiteral("macNewChat"), &context, [&](const QVariantMap &info) {
            seen << QStringLiteral("new:") + info.value(QStringLiteral("detail")).toString();
        });
        center.addObserver(QStringLiteral("macToggleSidebar"), &context, [&](const QVariantMap &) {
            seen << QStringLiteral("toggle");
        });
        center.post(QStringLiteral("macNewChat"), {{QStringLiteral("detail"), QStringLiteral("files")}});
        QCOMPARE(seen, QStringList{QStringLiteral("new:files")});
        // Posting a name that nobody observes does nothing and is no error.
        center.post(QStringLiteral("macUnknown"));
        QCOMPARE(seen.size(), 1);
    }

    void observerEndsWithItsContext()
    {
        NotificationBus center;
        int calls = 0;
        {
            QObject context;
            center.addObserver(QStringLiteral("n"), &context, [&](const QVariantMap &) { ++calls; });
            center.post(QStringLiteral("n"));
        }
        // The context has been destroyed by now, so this post must not reach the lambda. The count
        // of zero below shows that the entry itself is gone and not merely skipped.
        center.post(QStringLiteral("n"));
        QCOMPARE(calls, 1);
        QCOMPARE(center.observerCount(QStringLiteral("n")), 0);
    }

    void handlerMayRemoveAndDestroyOthersDuringDelivery()
    {
        // A screen that closes on a notification takes its own observers and children with it;
        // the rest of the delivery must neither call them nor crash.
        NotificationBus center;
        QObject first;
        auto second = std::make_unique<QObject>();
        QObject third;
        QStringList seen;
        center.addObserver(QStringLiteral("close"), &first, [&](const QVariantMap &) {
            seen << QStringLiteral("first");
            // Destroys the context of an observer still waiting its turn in this same post; the
            // next line removes another whose context stays alive. Both have to be passed over.
            second.reset();
            center.removeObserver(&third);
            center.addObserver(QStringLiteral("close"), &first, [&](const QVariantMap &) { seen << "late"; });
        });
        center.addObserver(QStringLiteral("close"), second.get(), [&](const QVariantMap &) { seen << "second"; });
        center.addObserver(QStringLiteral("close"), &third, [&](const QVariantMap &) { seen << "third"; });
        center.post(QStringLiteral("close"));
        QCOMPARE(seen, QStringList{QStringLiteral("first")});
        // The observer added during the first delivery hears the next post.
        seen.clear();
        center.post(QStringLiteral("close"));
        // The first handler is still registered and runs again here, adding "first" and one more
        // late observer, so the test looks for "late" instead of comparing the whole list.
        QVERIFY(seen.contains(QStringLiteral("late")));
    }

    void removeObserverByName()
    {
        NotificationBus center;
        QObject context;
        int a = 0, b = 0;
        center.addObserver(QStringLiteral("a"), &context, [&](const QVariantMap &) { ++a; });
        center.addObserver(QStringLiteral("b"), &context, [&](const QVariantMap &) { ++b; });
        // Takes away one name of this context; its observer for "b" has to stay.
        center.removeObserver(&context, QStringLiteral("a"));
        center.post(QStringLiteral("a"));
        center.post(QStringLiteral("b"));
        QCOMPARE(a, 0);
        QCOMPARE(b, 1);
    }
};

QTEST_GUILESS_MAIN(NotificationBusTest)
#include "tst_notification_bus.moc"
