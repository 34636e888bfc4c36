#pragma once

#include <QObject>

class QApplication;

namespace brevanto {

// Tooltips shown as plain text, for every widget of the application. Qt guesses rich text from a
// tooltip's content, and tooltips here carry names from outside (files, planned tasks, sources):
// a name such as "<img src=...>" would be rendered, and could load a local file. Installed once
// on the application, it shows each tooltip itself, bounded, as plain text: given as it is where
// Qt's guess takes it for plain text (that guess is what decides), else escaped.
class PlainToolTips : public QObject {
    Q_OBJECT
public:
    static void install(QApplication &app);
    // The most characters a tooltip shows: a screenful. A longer text (a pattern or a name of a
    // megabyte, cut in its row) shows its start and "…", and costs what that start does.
    static constexpr qsizetype longestText = 2000;
    // And the most UTF-16 units: a glance, a few lines. A character may be many units (an emoji
    // sequence a dozen) and costs as many to lay out and draw: a tooltip of 2,000 emoji sequences
    // held the window for seconds.
    static constexpr qsizetype longestUnits = 256;
    // And the most pictures (colour emoji, a flag's two letters counted as two): to tell a
    // picture's width, Qt reads the picture again at each layout of the tip, and a tip is laid out
    // three times to size it as it shows, about a third of a millisecond a picture in all. A text
    // without emoji is bounded by its units alone.
    static constexpr qsizetype longestPictures = 24;
    // What shows `text` exactly as written, up to `longestText` characters, `longestUnits` units
    // and `longestPictures` pictures: the text itself where Qt takes it for plain text, else the
    // rich text that shows it (wrapped at spaces, lines kept).
    static QString shown(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace brevanto
