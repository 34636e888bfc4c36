#pragma once

#include "model/RunLog.h"
#include "rendering/WindowedText.h"
#include "rendering/MessageBubble.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>

#include <functional>
#include <optional>

namespace brevanto {

// The scrolling list of a thread's messages. Rows are data; a row's widgets are built only when
// it comes near the visible part and dropped when it is far away again, and its height is kept
// per width, so a long thread costs about as much as a short one. A change of the streaming row
// redraws that row alone.
class MessageListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Row {
        enum class Kind { bubble, thinking };
        // The message's id, "streaming" or "loading".
        QString id;
        Kind kind = Kind::bubble;
        MessageBubble::Fields bubble;
        // The created-files strip under the bubble.
        std::optional<QList<CreatedFile>> createdFiles;
        std::optional<QString> createdFilesEnvironmentId;
    };

    // What the list knows of a stored row before the row comes near: its id, and what a guess of
    // its height needs.
    struct RowSketch {
        QString id;
        qsizetype textLength = 0;
        bool showHeader = false;
        bool hasWorkLog = false;
    };
    // The stored rows, read one by one: every row's sketch when the rows are set, a row's data only
    // when its widgets are built (or when an update has to tell whether a row seen before changed).
    struct RowSource {
        qsizetype count = 0;
        std::function<RowSketch(qsizetype index)> sketch;
        std::function<Row(qsizetype index)> row;
    };

    static constexpr int maxContentWidth = 1000;
    static constexpr int rowSpacing = 16;
    // The reply's row (or "Thinking...") comes in fading, from this far below its place.
    static constexpr int entranceSlide = 20;

    explicit MessageListView(QWidget *parent = nullptr);
    ~MessageListView() override;

    // The stored messages' rows. Rows whose id and shown data are unchanged keep their widgets and
    // heights. The source is kept and read again whenever a row comes near.
    void setRows(RowSource source);
    // The same with every row's data at hand.
    void setRows(QList<Row> rows);
    // The row after the stored ones while a reply arrives; none removes it.
    void setTrailingRow(const std::optional<Row> &row);
    // The trailing row with that id grew by `delta` at the end of its text: only its last blocks
    // are laid out again, and the rows above stay. False when no such bubble row is there.
    bool appendToTrailingRow(const QString &id, const QString &delta);
    // Aligns the bottom of the row with that id to the bottom of the view; an id no row carries
    // changes nothing.
    void scrollToBottom(const QString &id);
    void setScrollEnabled(bool enabled);

    int rowCount() const { return int(m_rows.size()); }
    // Rows whose widgets exist at the moment.
    int builtRowCount() const { return m_builtCount; }
    QWidget *rowWidget(const QString &id) const;
    MessageBubble *bubble(const QString &id) const;
    // The content's total height at the current width.
    int contentHeight() const { return m_contentHeight; }

Q_SIGNALS:
    // The person closed what the reply of row `id` says of its end.
    void noticeDismissed(const QString &id);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Entry {
        QString id;
        // Where the row is read in the source.
        qsizetype index = 0;
        // The row's data: read when it is first built, kept after (the trailing row always has it).
        std::optional<Row> row;
        // For the height guess: the text's length, read once and not per width.
        qsizetype textLength = 0;
        bool showHeader = false;
        bool hasWorkLog = false;
        bool thinking = false;
        // A trailing row whose reply a stored row now shows: it takes no room and is not built
        // until a new trailing row replaces it.
        bool retired = false;
        // Hashed only when a later update brings the same row again: opening a long thread
        // compares nothing, so it hashes nothing.
        std::optional<size_t> fingerprint;
        // Height at `heightWidth`: measured on the built row, or estimated while never built there.
        int height = 0;
        int heightWidth = -1;
        bool measured = false;
        QWidget *widget = nullptr;
        // Top edge in the content at the last layout.
        int offset = 0;
        // Where the row's text begins and ends inside the row at the last layout (-1: no text):
        // the line a person reads stays in place when what is above or below it in the row
        // changes.
        int markTop = -1;
        int markBottom = -1;
        // Where the row's end that a person following the thread reads last lies at the last
        // layout: its text's end, or the notice under it (a reply that may be cut off) once shown.
        int endBottom = -1;
        // Where the view's top fell inside the row's text at the last layout, when it did.
        std::optional<WindowedText::Place> textPlace;
    };

    // Scrolls as little as shows `control`, a part of a row, whole (its top when it is taller
    // than the view).
    void bringIntoView(QWidget *control);
    static size_t fingerprintOf(const Row &row);
    size_t fingerprintOf(Entry &entry);
    int columnWidth() const;
    static int estimatedHeight(const Entry &entry, int width);
    static void sketch(Entry &entry, RowSketch &&sketch);
    static void sketch(Entry &entry, const Row &row);
    const Row &rowOf(Entry &entry);
    int heightOf(Entry &entry, int width);
    // Where the row's text begins and ends inside the row once the row is laid out at `width`;
    // -1 when it shows none.
    std::pair<int, int> markOf(Entry &entry, int width);
    // The bottom of what the row ends with for a person following the thread (see `endBottom`).
    int endOf(Entry &entry, int width);
    void recordMark(Entry &entry, int width);
    // The text of a built row (the reply's or the person's); null when the row shows none.
    static WindowedText *textOf(const Entry &entry);
    // A long text of a built row (its top at `rowTop` in the content) lays out its parts in and
    // near the view.
    void layOutTextNearView(Entry &entry, int width, int rowTop, int scroll, int viewHeight);
    void recordMarks();
    QWidget *build(const Row &row);
    void refill(QWidget *widget, const Row &row);
    void dropWidget(Entry &entry);
    void ensureBuilt(Entry &entry);
    // Places the rows, builds those near the view and drops those far from it.
    void relayout();
    Entry *entry(const QString &id);
    const Entry *entry(const QString &id) const;
    Entry *entryOf(const QObject *widget);
    // Hands the trailing row's widget and place to the new last row `e` when that row is the
    // reply the trailing row showed. False when it is not.
    bool takeOverTrailing(Entry &e);
    // Places the streaming row alone after a change of its own: the rows above stay where they are.
    // False when the list is not on screen: the row is placed when it shows.
    bool placeTrailing();
    // Where the trailing row is drawn below its place while it comes in.
    int entranceOffset() const;
    void startEntrance();
    void applyEntrance(qreal progress);
    void endTallEntrance();
    // The trailing row's widget goes: "Thinking..." fades out where it stood, taking no room.
    void retireTrailingWidget();

    QList<Entry> m_rows;
    RowSource m_source;
    std::optional<Entry> m_trailing;
    int m_builtCount = 0;
    int m_contentHeight = 0;
    bool m_scrollEnabled = true;
    bool m_inLayout = false;
    // The streamed row changed while the list was not on screen: it is placed when the list shows.
    bool m_placeWhenShown = false;
    // A reply came to its end (it took over the streamed row) and the person has not scrolled
    // since: at the end of the list, its last line stays where it is while the row changes
    // around it. Otherwise a list at its end stays at its end when its last row grows.
    bool m_holdEndLine = false;
    // The view's height at the last layout, which the held line's place was measured in.
    int m_placedViewHeight = -1;
    QVariantAnimation m_entrance;
    qreal m_entranceProgress = 1.0;
    QPointer<QWidget> m_entering;
    // Rows fading out at their last place in the content.
    struct Leaving {
        QPointer<QWidget> widget;
        int offset = 0;
    };
    QList<Leaving> m_leaving;
};

} // namespace brevanto
