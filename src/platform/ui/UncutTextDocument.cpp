#include "UncutTextDocument.h"

#include "platform/ShapedRuns.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>

namespace brevanto {

namespace {

// Marks the formats laid over runs here, apart from any other a layout holds (an input method's).
constexpr int runProperty = QTextFormat::UserProperty + 0x5e8;

// Lays a format over each run of `block` when it is longer than a run may be, and takes them away
// when it no longer is; true when its formats changed. In a document's paragraph Qt shapes a
// stretch under a format that sets the capitalization (here as it is anyway) apart from what is
// around it. Formats that follow each other take turns, so that none join.
bool layOverRuns(const QTextBlock &block)
{
    QTextLayout *layout = block.layout();
    if (!layout)
        return false;
    const QList<QTextLayout::FormatRange> before = layout->formats();
    QList<QTextLayout::FormatRange> formats;
    for (const QTextLayout::FormatRange &range : before) {
        if (!range.format.hasProperty(runProperty))
            formats.append(range);
    }
    if (block.length() - 1 > longestShapedRun) {
        const QString text = block.text();
        const QList<qsizetype> starts = shapedRunStarts(text);
        qsizetype from = 0;
        for (qsizetype i = 0; i <= starts.size(); ++i) {
            const qsizetype to = i < starts.size() ? starts.at(i) : text.size();
            QTextCharFormat format;
            format.setFontCapitalization(QFont::MixedCase);
            format.setProperty(runProperty, int(i % 2));
            formats.append({int(from), int(to - from), format});
            from = to;
        }
    }
    if (formats == before)
        return false;
    layout->setFormats(formats);
    return true;
}

// A label makes its document when it is given a text that needs one, and again when it is made
// selectable anew: the document is looked for after each new child of the label.
// The watch carries no meta-object of its own, so it is found among the label's children by
// its name: a lookup by type would take any child of the label (its text control) for it.
class LabelDocumentWatch : public QObject {
public:
    static constexpr QStringView name = u"uncutTextLabelWatch";

    explicit LabelDocumentWatch(QLabel *label)
        : QObject(label)
        , m_label(label)
    {
        setObjectName(name.toString());
        label->installEventFilter(this);
    }

    void attach() { UncutTextDocument::keep(m_label->findChild<QTextDocument *>()); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The child is still being made: its document is there once the call that made it ends,
        // before the label next lays out or paints.
        if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(this, [this] { attach(); }, Qt::QueuedConnection);
        return false;
    }

private:
    QLabel *m_label;
};

} // namespace

UncutTextDocument::UncutTextDocument(QTextDocument *document)
    : QObject(document)
    , m_document(document)
{
    // Heard before the document's layout hears of a change.
    connect(document, &QTextDocument::contentsChange, this, &UncutTextDocument::contentsChange);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (layOverRuns(block))
            document->markContentsDirty(block.position(), block.length());
    }
}

void UncutTextDocument::keep(QTextDocument *document)
{
    if (!document || document->findChild<UncutTextDocument *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new UncutTextDocument(document);
}

void UncutTextDocument::keep(QPlainTextEdit *editor)
{
    keep(editor->document());
}

void UncutTextDocument::keep(QLabel *label)
{
    if (label->findChild<QObject *>(LabelDocumentWatch::name.toString(), Qt::FindDirectChildrenOnly))
        return;
    (new LabelDocumentWatch(label))->attach();
}

void UncutTextDocument::contentsChange(int position, int, int added)
{
    // The paragraphs between the first and the last of the change are new: only a long one needs
    // formats. The first and the last were there before and may hold formats to take away. (Every
    // paragraph's layout was made to ask, a hundred thousand for a log pasted in.)
    const QTextBlock first = m_document->findBlock(position);
    const QTextBlock last = m_document->findBlock(position + added);
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block == first || block == last || block.length() - 1 > longestShapedRun)
            layOverRuns(block);
        if (block == last)
            break;
    }
}

} // namespace brevanto
