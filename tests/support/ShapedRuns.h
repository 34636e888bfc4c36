#pragma once

#include <QChar>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace brevanto::test {

// A run as it was drawn: its text, where it stands (its left edge and its width, whatever its
// direction) and whether it reads right to left.
struct DrawnRun {
    QString text;
    qreal left = 0;
    qreal width = 0;
    bool rightToLeft = false;
};

// What Qt shapes when a widget paints: every run it draws (one script, one direction, one font),
// in drawing order. Qt draws each run it shaped as text items of its own, so a run that Qt cut
// inside a character shows here as a run that ends or begins inside it.
class ShapedRunRecorder : public QPaintDevice {
public:
    explicit ShapedRunRecorder(const QSize &size)
        : m_size(size)
    {
    }
    ~ShapedRunRecorder() override = default;

    QPaintEngine *paintEngine() const override { return &m_engine; }
    // The runs' texts.
    QStringList runs() const
    {
        QStringList texts;
        for (const DrawnRun &run : m_engine.runs)
            texts.append(run.text);
        return texts;
    }
    const QList<DrawnRun> &drawnRuns() const { return m_engine.runs; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    struct Engine : QPaintEngine {
        QList<DrawnRun> runs;
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawRects(const QRectF *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            runs.append({item.text(), at.x(), item.width(), bool(item.renderFlags() & QTextItem::RightToLeft)});
        }
        Type type() const override { return User; }
    };
    QSize m_size;
    mutable Engine m_engine;
};

// The runs `widget` and its children draw.
inline QStringList shapedRunsOf(QWidget &widget)
{
    ShapedRunRecorder recorder(widget.size());
    widget.render(&recorder);
    return recorder.runs();
}

// The runs `widget` draws, with their places, in drawing order.
inline QList<DrawnRun> drawnRunsOf(QWidget &widget)
{
    ShapedRunRecorder recorder(widget.size());
    widget.render(&recorder);
    return recorder.drawnRuns();
}

// Where `widget` draws the "…" of a right-to-left name it cut: empty when it stands at the name's
// left, where a reader of the name comes to it last; else what is wrong.
inline QString rightToLeftCutProblem(QWidget &widget)
{
    const auto hasRightToLeftLetter = [](const QString &text) {
        return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
        });
    };
    const QList<DrawnRun> runs = drawnRunsOf(widget);
    const DrawnRun *mark = nullptr;
    qreal lettersLeft = std::numeric_limits<qreal>::max();
    for (const DrawnRun &run : runs) {
        if (run.text.contains(QChar(0x2026)))
            mark = &run;
        else if (hasRightToLeftLetter(run.text))
            lettersLeft = std::min(lettersLeft, run.left);
    }
    if (!mark)
        return QStringLiteral("no \"…\" drawn");
    if (hasRightToLeftLetter(mark->text) && !mark->rightToLeft)
        return QStringLiteral("\"…\" drawn left to right with the name's letters");
    if (mark->left > lettersLeft + 0.5)
        return QStringLiteral("\"…\" at %1, right of the name's letters from %2").arg(mark->left).arg(lettersLeft);
    return {};
}

// The first run drawn cut inside a character, as a message; empty when there is none: half of a
// surrogate pair at either end, or a mark at its start, cut from its letter (for texts where no
// paragraph begins with a mark).
inline QString firstCutRun(const QStringList &runs)
{
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const QString &run = runs.at(i);
        if (run.isEmpty())
            continue;
        if (run.back().isHighSurrogate() || run.front().isLowSurrogate())
            return QStringLiteral("run %1 of %2 is cut inside a pair: ...%3").arg(i).arg(runs.size()).arg(run.right(8));
        if (run.front().category() == QChar::Mark_NonSpacing)
            return QStringLiteral("run %1 of %2 begins with a mark: %3...").arg(i).arg(runs.size()).arg(run.left(8));
    }
    return {};
}

} // namespace brevanto::test
