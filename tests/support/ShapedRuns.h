#pragma once

#include <QChar>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace brevanto::test {

// What Qt shapes when a widget paints: the text of every run it draws (one script, one direction,
// one font), in drawing order. Qt draws each run it shaped as text items of its own, so a run
// that Qt cut inside a character shows here as a run that ends or begins inside it.
class ShapedRunRecorder : public QPaintDevice {
public:
    explicit ShapedRunRecorder(const QSize &size)
        : m_size(size)
    {
    }
    ~ShapedRunRecorder() override = default;

    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QStringList &runs() const { return m_engine.runs; }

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
        QStringList runs;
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
        void drawTextItem(const QPointF &, const QTextItem &item) override { runs.append(item.text()); }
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
