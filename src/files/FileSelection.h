#pragma once

#include "FileTree.h"

#include <QSet>
#include <QString>

#include <optional>

namespace brevanto {

// The file table's selection: the selected row keys, the fixed end of a Shift range (anchor) and
// the row the keyboard is on (cursor). Clicks and keys pass the modifiers of their own event, so
// a click never sees an older modifier state.
class FileSelection {
public:
    enum class ClickResult { none, toggleFolder };

    const QSet<QString> &selected() const { return m_selected; }
    const std::optional<QString> &anchor() const { return m_anchor; }
    const std::optional<QString> &cursor() const { return m_cursor; }

    // A single click on a row. Ctrl (the desktop's Command) toggles the row, Shift selects from
    // the anchor (or the first row) to it, a plain click selects only it and asks to open or
    // close a folder. Ctrl wins when both are held.
    ClickResult click(const FileListItem &item, Qt::KeyboardModifiers modifiers, const QList<FileListItem> &visible);
    // Up or Down, with Shift to extend; stops at the ends.
    void move(bool down, bool extend, const QList<FileListItem> &visible);
    // Every visible row; anchor and cursor stay.
    void selectAll(const QList<FileListItem> &visible);
    // The one selected row that Return opens, when exactly one is selected and visible.
    std::optional<FileListItem> itemToOpen(const QList<FileListItem> &visible) const;
    // From anchor to target inclusive, in visible order; only the target when either is missing.
    static QSet<QString> range(const QString &anchor, const QString &target, const QList<FileListItem> &visible);

    void clear();

private:
    QSet<QString> m_selected;
    std::optional<QString> m_anchor;
    std::optional<QString> m_cursor;
};

} // namespace brevanto
