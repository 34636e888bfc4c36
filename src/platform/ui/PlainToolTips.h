#pragma once

#include <QObject>

class QApplication;

namespace brevanto {

// Tooltips shown as plain text, for every widget of the application. Qt guesses rich text from a
// tooltip's content, and tooltips here carry names from outside (files, planned tasks, sources):
// a name such as "<img src=...>" would be rendered, and could load a local file. Installed once
// on the application, it shows each tooltip itself, escaped, so no screen can forget it.
class PlainToolTips : public QObject {
    Q_OBJECT
public:
    static void install(QApplication &app);
    // The most characters a tooltip shows: a screenful. A longer text (a pattern or a name of a
    // megabyte, cut in its row) shows its start and "…", and costs what that start does.
    static constexpr qsizetype longestText = 2000;
    // The rich text that shows `text` exactly as written (wrapped at spaces, lines kept), up to
    // `longestText` characters.
    static QString shown(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace brevanto
