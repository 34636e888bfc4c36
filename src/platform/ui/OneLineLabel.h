#pragma once

#include <QLabel>

namespace brevanto {

// Text that keeps to one line whatever it holds: line breaks read as spaces, and text longer than
// the label ends in "…" at the label's edge, cut between characters (NameFit). Given the width it
// asks for it shows the whole text; it asks for none it must have, so a long name never widens its
// row. Plain text only (names and previews come from data).
class OneLineLabel : public QLabel {
    Q_OBJECT
public:
    explicit OneLineLabel(QWidget *parent = nullptr);

    // The whole text, line breaks already turned into spaces.
    QString text() const { return m_text; }
    void setText(const QString &text);
    // What the label draws now: the text, or its start with "…".
    QString shownText() const { return QLabel::text(); }

    // Whether the whole text is the label's tooltip while the label shows only its start (off by
    // default: most rows carry the whole text elsewhere).
    void setToolTipWhenCut(bool on);
    // Whether a text too long keeps its end too, "…" in its middle (a file's name, whose end says
    // what it is); off by default: its start and "…".
    void setKeepsEnd(bool keeps);

    // `text` on one line: each line break (CR LF counting as one) becomes a space.
    static QString flattened(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_text;
    bool m_toolTipWhenCut = false;
    bool m_keepsEnd = false;
};

} // namespace brevanto
