#include "HeapInUse.h"

#include "platform/Memory.h"
#include "rendering/MarkdownText.h"
#include "rendering/MessageBubble.h"
#include "thread_screen/MessageListView.h"

#include <QThreadPool>
#include <QtTest>

using namespace brevanto;
using brevanto::test::anonymousResident;
using brevanto::test::heapInUse;

// Threads with a long reply opened and left again and again, as a person goes through their
// threads: each left thread leaves the window with the memory it had before. Its own process, so
// that what the allocator keeps is this test's alone, set up as the application sets itself up.

namespace {

QString longReply(qsizetype size)
{
    QString out;
    for (int section = 0; out.size() < size; ++section) {
        out += QStringLiteral("## Service %1\n\nThe service **%1** moved to the new cluster; its owners checked the "
                              "`deploy` job and [the runbook](https://example.com/%1) first.\n\n- drain the old nodes\n"
                              "- watch the panel\n\n```bash\nkubectl rollout status deploy/service-%1\n```\n\n")
                   .arg(section);
    }
    return out;
}

MessageListView::Row reply(const QString &id, const QString &content, bool streaming)
{
    MessageListView::Row row;
    row.id = id;
    row.bubble.message.role = ChatMessage::MessageRole::assistant;
    row.bubble.message.content = content;
    row.bubble.showHeader = true;
    row.bubble.isStreaming = streaming;
    return row;
}

} // namespace

class ReplyMemoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Memory::returnLargeBuffersWhenFreed(); }

    // The reply streams in, laid out piece by piece, ends, and its thread is left (the list goes).
    // What it was laid out into, a great many small pieces, was freed but kept by the allocator:
    // about 170 MB for each megabyte of reply.
    void leftThreadKeepsNoMemory_data()
    {
        QTest::addColumn<bool>("streamed");
        QTest::newRow("streamed, then ended") << true;
        QTest::newRow("opened finished") << false;
    }
    void leftThreadKeepsNoMemory()
    {
#if BREVANTO_ADDRESS_SANITIZER
        QSKIP("the sanitizer's allocator keeps freed memory on purpose");
#endif
        QFETCH(bool, streamed);
        const QString text = longReply(1000 * 1000);
        const auto open = [&] {
            MessageListView list;
            list.resize(1000, 800);
            list.show();
            if (streamed) {
                list.setTrailingRow(reply(QStringLiteral("streaming"), QString(), true));
                for (qsizetype at = 0; at < text.size(); at += 2000) {
                    list.appendToTrailingRow(QStringLiteral("streaming"), text.mid(at, 2000));
                    list.scrollToBottom(QStringLiteral("streaming"));
                }
                list.setRows({reply(QStringLiteral("r1"), text, false)});
                list.setTrailingRow(std::nullopt);
            } else {
                list.setRows({reply(QStringLiteral("r1"), text, false)});
                list.scrollToBottom(QStringLiteral("r1"));
            }
            QTRY_VERIFY_WITH_TIMEOUT(list.bubble(QStringLiteral("r1")) && list.bubble(QStringLiteral("r1"))->replyText()->document(),
                                     30000);
            // Read through, from the end to the start, and made narrower.
            for (int page = 0; page < 10; ++page)
                QTest::keyClick(&list, Qt::Key_PageUp);
            list.resize(700, 800);
            QCoreApplication::processEvents();
        };
        // Left: what went to be deleted later deleted, and the workers that free it ended.
        const auto left = [] {
            for (int turn = 0; turn < 2; ++turn) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
                QThreadPool::globalInstance()->waitForDone();
            }
        };
        // The first opening makes what the window keeps for any reply (fonts, styles).
        open();
        if (QTest::currentTestFailed())
            return;
        left();
        // Measured from a heap given back to the system as far as it goes: what the window then
        // keeps after each thread is what leaving it failed to give back.
        Memory::giveBackFreed();
        const qint64 inUse = heapInUse();
        const qint64 kept = anonymousResident();
        QVERIFY(kept > 0);
        for (int opening = 0; opening < 3; ++opening) {
            open();
            if (QTest::currentTestFailed())
                return;
            left();
        }
        QTRY_VERIFY2(heapInUse() - inUse < 512 * 1024,
                     qPrintable(QStringLiteral("%1 bytes more in use after three openings").arg(heapInUse() - inUse)));
        const qint64 more = anonymousResident() - kept;
        // (The text itself takes two bytes a character; what is kept besides the pages the allocator
        // could not give back, a part of one, is the fonts' caches of glyphs.)
        QVERIFY2(more < text.size() * 2, qPrintable(QStringLiteral("%1 MB more resident after three openings of a reply of %2 MB")
                                                        .arg(more / 1e6, 0, 'f', 1)
                                                        .arg(text.size() * 2 / 1e6, 0, 'f', 1)));
    }
};

QTEST_MAIN(ReplyMemoryTest)
#include "tst_reply_memory.moc"
