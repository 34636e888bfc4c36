#include "rendering/MarkdownText.h"

#include "platform/ExternalBrowser.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace brevanto;

namespace {

// The centre of the first line of block `index`, where its first characters are drawn.
QPoint startOfBlock(const MarkdownText &view, int index, qreal x = 4)
{
    const QRectF rect = view.markdownLayout().blockRects().at(index);
    return QPointF(rect.left() + x, rect.top() + 6).toPoint();
}

} // namespace

class MarkdownTextTest : public QObject {
    Q_OBJECT

private:
    QList<QUrl> opened;

private Q_SLOTS:
    void init()
    {
        opened.clear();
        ExternalBrowser::setOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    void cleanup() { ExternalBrowser::setOpener({}); }

    void linksOpenThroughTheOneOpener_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("web link") << "[docs](https://example.com/docs) more" << QStringList{"https://example.com/docs"};
        QTest::newRow("mail link") << "[mail](mailto:team@example.com) more" << QStringList{"mailto:team@example.com"};
        QTest::newRow("other scheme is refused") << "[run](file:///etc/passwd) more" << QStringList{};
        QTest::newRow("invalid target is inert") << "[bad](not a url) more" << QStringList{};
        QTest::newRow("link lost inside bold") << "**[docs](https://example.com)** more" << QStringList{};
    }
    void linksOpenThroughTheOneOpener()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, expected);
        MarkdownText view(content);
        view.resize(400, view.heightForWidth(400));
        view.show();
        QTest::mouseClick(&view, Qt::LeftButton, {}, startOfBlock(view, 0));
        QStringList urls;
        for (const QUrl &url : std::as_const(opened))
            urls.append(url.toString());
        QCOMPARE(urls, expected);
    }

    void plainTextIsNotALink()
    {
        MarkdownText view(QStringLiteral("plain words then [docs](https://example.com)"));
        view.resize(600, view.heightForWidth(600));
        view.show();
        QTest::mouseClick(&view, Qt::LeftButton, {}, startOfBlock(view, 0));
        QVERIFY(opened.isEmpty());
    }

    void layoutIsCachedPerWidth()
    {
        QString content;
        for (int i = 0; i < 40; ++i)
            content += QStringLiteral("Paragraph %1 with **bold** words and `code` that wraps at narrow widths.\n\n").arg(i);
        MarkdownText view(content);
        const int wide = view.heightForWidth(700);
        const int passes = view.markdownLayout().layoutPasses();
        QCOMPARE(view.heightForWidth(700), wide);
        QImage image(700, wide, QImage::Format_ARGB32);
        view.resize(700, wide);
        view.render(&image);
        QCOMPARE(view.markdownLayout().layoutPasses(), passes);

        const int narrow = view.heightForWidth(250);
        QVERIFY(narrow > wide);
        QCOMPARE(view.markdownLayout().layoutPasses(), passes + 1);

        // New text (a streamed reply growing) is parsed and laid out again.
        view.setContent(content + QStringLiteral("One more line."));
        QVERIFY(view.heightForWidth(250) > narrow);
    }

    void codeKeepsItsLineBreaks()
    {
        MarkdownLayout one(QStringLiteral("```\nx = 1\n```"));
        MarkdownLayout three(QStringLiteral("```\nx = 1\ny = 2\nz = 3\n```"));
        const qreal oneHeight = one.heightForWidth(400);
        QVERIFY(three.heightForWidth(400) > oneHeight + 20);
    }

    void wideCodeScrollsSideways()
    {
        MarkdownText view(QStringLiteral("```\n") + QString(300, u'x') + QStringLiteral("\n```\n\nshort"));
        view.resize(300, view.heightForWidth(300));
        view.show();
        const QPoint onCode = startOfBlock(view, 0, 40);
        QWheelEvent wheel(onCode, view.mapToGlobal(onCode), QPoint(-40, 0), QPoint(-120, 0), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
        QVERIFY(wheel.isAccepted());

        // Over plain text the wheel goes on to whatever scrolls the thread.
        const QPoint onText = startOfBlock(view, 1);
        QWheelEvent other(onText, view.mapToGlobal(onText), QPoint(-40, 0), QPoint(-120, 0), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &other);
        QVERIFY(!other.isAccepted());
    }
};

QTEST_MAIN(MarkdownTextTest)
#include "tst_markdown_text.moc"
