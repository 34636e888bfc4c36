#pragma once

#include <QObject>

class QLabel;
class QPlainTextEdit;
class QTextDocument;

namespace brevanto {

// Keeps every paragraph of a text document in runs that Qt shapes without cutting a character (see
// shapedRunStarts): a paragraph longer than a run may be gets a format laid over each of its runs
// (as a highlighter lays formats over text: the document, its undo history and its signals are
// untouched), and Qt shapes each such run on its own. It looks again at the paragraphs each change
// touches, before they are laid out.
class UncutTextDocument : public QObject {
    Q_OBJECT
public:
    // Watches `document` from now on, for as long as it lives (once, however often it is asked).
    static void keep(QTextDocument *document);
    // The text view of an editor.
    static void keep(QPlainTextEdit *editor);
    // The text of a label that a person can select, which the label shows from a document of its
    // own, made when it is needed; from now on. (A label without one draws its text through the
    // application's style, which keeps its runs whole too.)
    static void keep(QLabel *label);

private:
    explicit UncutTextDocument(QTextDocument *document);
    void contentsChange(int position, int removed, int added);

    QTextDocument *m_document;
};

} // namespace brevanto
