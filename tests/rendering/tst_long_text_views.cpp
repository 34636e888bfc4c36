#include "rendering/EnhancedMarkdownText.h"
#include "rendering/LogItemBox.h"
#include "rendering/MarkdownText.h"
#include "rendering/MessageBubble.h"
#include "rendering/StepTextView.h"
#include "rendering/StyledTextView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/StyleSheet.h"

#include "LongTexts.h"
#include "ShapedRuns.h"

#include <QApplication>
#include <QtTest>
#include "PatientWaits.h"

using namespace brevanto;
using namespace brevanto::test;

// Every view that shows text a person or the service wrote shapes each of its characters whole,
// however long the paragraph and wherever Qt would cut it.
class LongTextViewsTest : public QObject {
    Q_OBJECT

    static void expectWhole(QWidget &view, const char *name)
    {
        const QString cut = firstCutRun(shapedRunsOf(view));
        QVERIFY2(cut.isEmpty(), qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") + cut));
    }

private slots:
    void everyViewShapesEveryCharacterWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        for (const Filler filler : {Filler::words, Filler::stackedAccents}) {
            for (qsizetype at = 4088; at <= 4100; ++at) {
                // A wide view holds more of a paragraph on a line: no window of lines may be kept.
                const int width = at % 2 ? 500 : 1100;
                QTest::addRow("%s, at %lld, %d px", filler == Filler::words ? "words" : "stacked accents", qint64(at),
                              width)
                    << fillerWithCharacterAt(filler, at) << width;
            }
        }
    }
    void everyViewShapesEveryCharacterWhole()
    {
        QFETCH(QString, text);
        QFETCH(int, width);

        // A reply, finished and streamed in 64-character pieces, and a document.
        MarkdownText finished(text);
        finished.resize(width, finished.heightForWidth(width));
        expectWhole(finished, "finished reply");
        MarkdownText streamed;
        streamed.resize(width, 100);
        for (qsizetype at = 0; at < text.size(); at += 64)
            streamed.appendContent(QStringView(text).sliced(at, std::min<qsizetype>(64, text.size() - at)));
        streamed.resize(width, streamed.heightForWidth(width));
        expectWhole(streamed, "streamed reply");
        EnhancedMarkdownText document(text, std::nullopt, std::nullopt);
        document.resize(width, document.heightForWidth(width));
        expectWhole(document, "document");

        // The person's own message.
        MessageBubble::Fields fields;
        fields.message = ChatMessage{QUuid::createUuid(), ChatMessage::MessageRole::user, text, QDateTime::currentDateTime(), {}};
        MessageBubble bubble(fields);
        bubble.resize(width, bubble.heightForWidth(width));
        bubble.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bubble));
        bubble.resize(width, bubble.heightForWidth(width));
        expectWhole(bubble, "person's message");

        // A step's text, and a step's row and its full text opened below it.
        StyledTextView stepText;
        stepText.setText(text);
        stepText.resize(width, stepText.heightForWidth(width));
        expectWhole(stepText, "step text");
        LogItemBox reasoning(WorkLogEntry::make(WorkLogType::reasoning, text, QDateTime::currentDateTime()));
        reasoning.resize(width, reasoning.heightForWidth(width));
        expectWhole(reasoning, "reasoning step");
        LogItemBox result(WorkLogEntry::make(WorkLogType::toolResult, text, QDateTime::currentDateTime()), true);
        result.show();
        QVERIFY(QTest::qWaitForWindowExposed(&result));
        result.resize(width, result.heightForWidth(width));
        auto *full = result.findChild<StepTextView *>();
        QVERIFY(full);
        QCOMPARE(full->text(), text);
        full->resize(full->sizeHint());
        expectWhole(*full, "step result opened");
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StyleSheet::install(app);
    LongTextViewsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_long_text_views.moc"
