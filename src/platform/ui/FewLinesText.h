#pragma once

#include <QTextLayout>
#include <QWidget>

namespace brevanto {

// Plain text wrapped to the widget's width in at most a few lines: text that does not fit ends in
// "…" on the last line shown. A line break in the text begins a new line. The widget asks for no
// more width than one "…" of its own, so a long word never pushes what stands beside it away; a
// long text costs what shows, only its first lines being laid out.
class FewLinesText : public QWidget {
    Q_OBJECT
public:
    explicit FewLinesText(int maximumLines, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // What shows at the present width: the text's start, its line breaks as "\n", and "…" when
    // it is cut.
    QString shownText() const;
    int shownLineCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Lays the text out at `width` unless it is so already.
    void layOut(int width) const;
    void forget();

    int m_maximumLines;
    QString m_text;
    // The part of the text that can show: lines after the last that shows are never laid out.
    QString m_head;
    bool m_headIsWhole = true;
    mutable QTextLayout m_layout;
    mutable int m_laidOutWidth = -1;
    mutable int m_lines = 0;
    mutable bool m_cut = false;
    mutable int m_height = 0;
};

} // namespace brevanto
