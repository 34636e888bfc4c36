#pragma once

#include "rendering/EnhancedMarkdownText.h"
#include "rendering/MarkdownLayout.h"
#include "rendering/WindowedText.h"

#include <QCoroTask>
#include <QPointer>

#include <atomic>
#include <memory>

namespace brevanto {

// An agent's reply (or any chat text) drawn as styled blocks. The text is parsed when it is set
// and laid out once per width; a streamed reply appends to it, which redoes only its last blocks.
//
// A long text set whole (a finished reply of megabytes) costs what shows: it is read on a worker
// and shown through the document view's windows, its blocks laid out only where they show (see
// layOutArea; a paint lays out what it finds not laid out) and the rest standing at heights
// estimated from their text. Until it is read, what showed stays (the same text, streamed), or
// the text's room is kept empty at its estimated height.
class MarkdownText : public WindowedText {
    Q_OBJECT
public:
    // A text set whole longer than this is read on a worker and laid out as far as it shows.
    static constexpr qsizetype longText = 16 * 1024;

    explicit MarkdownText(const QString &content = {}, QWidget *parent = nullptr);
    ~MarkdownText() override;

    const QString &content() const;
    // Lays the text out anew, also when it equals the text shown but that text was grown by
    // appendContent or cut by truncateContent.
    void setContent(const QString &content);
    // Grows the text at its end: only the last blocks are parsed, laid out and repainted again.
    // A long text shown as a document is laid out whole first, to grow from there.
    void appendContent(QStringView text);
    // Cuts the text to its first `size` characters: what follows the cut is laid out and
    // repainted again, nothing before the block it falls in.
    void truncateContent(qsizetype size);
    // The layout of a text laid out whole (empty while a long text shows as a document).
    const MarkdownLayout &markdownLayout() const { return *m_layout; }

    // The long text's document once it is read; null while the text is laid out whole here.
    EnhancedMarkdownText *document() const { return m_document; }
    // A long text is being read on a worker.
    bool isReading() const { return m_reading; }
    // A long text shown as a document lays out its blocks as they show.
    bool laysOutAsItShows() const override { return m_document; }
    // Lays out the blocks of a long text that reach into [top, bottom], as far as they reach into
    // it; true when the height changed. A text laid out whole has nothing more to lay out.
    bool layOutArea(qreal top, qreal bottom) override;
    // A place is a block of the text and where inside it.
    Place placeAt(qreal y) const override;
    qreal yOf(const Place &place) const override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A long text was read and shows as a document (its height is an estimate now).
    void documentShown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Repaints what the last change of the text changed, and asks for a new size when the height
    // is not `oldHeight` any more.
    void showChange(int oldHeight);
    // The height laid out last, or -1 when none is at the current width.
    int laidOutHeight() const;
    // Reads a long text on a worker, then shows it as a document.
    QCoro::Task<> read(QString content, quint64 generation);
    void showDocument(std::shared_ptr<EnhancedMarkdownText::Prepared> prepared);
    // Stops a read under way and lets the document go; the text is laid out here from now on.
    void leaveDocument();
    // Lets the whole layout go, its memory given back when it was large.
    void dropLayout();
    bool showsLayout() const { return !m_document && !(m_reading && m_layout->content().isEmpty()); }

    // Height questions come through const functions; the layout only caches.
    std::unique_ptr<MarkdownLayout> m_layout;
    // The text was grown or cut in place since it was last set whole.
    bool m_grown = false;
    std::optional<QUrl> m_pressedLink;
    // A long text: held here while it is read and while its document shows it.
    QString m_content;
    bool m_reading = false;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic_bool> m_stopReading;
    QPointer<EnhancedMarkdownText> m_document;
};

} // namespace brevanto
