#pragma once

#include <QPlainTextEdit>

namespace brevanto {

// A text file in the preview: plain text in the monospaced 14-point font, selectable but not
// editable, in a column at most 1000 wide that stands centred in the window. Only the lines that
// come into view are laid out, so a log of a hundred thousand lines opens, and follows a resize
// of the window, as quickly as a short note.
class TextFileView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int maximumTextWidth = 1000;
    static constexpr int margin = 16;

    explicit TextFileView(const QString &text, QWidget *parent = nullptr);

    // The text column's place in the view, margins included.
    QRect textColumn() const { return viewport()->geometry(); }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void centreColumn();
};

} // namespace brevanto
