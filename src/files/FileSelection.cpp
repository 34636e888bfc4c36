/*
 * Turns clicks and arrow keys into a set of selected paths. The selection keeps paths, not
 * positions, so each operation that depends on order is given the visible rows and searches them
 * for the paths it holds. A plain click or move resets the anchor, and Shift steps rebuild the
 * whole range from it, so a range can shrink as well as grow. Paths whose rows have gone stay
 * stored until a later change replaces them.
 */
#include "FileSelection.h"

#include <algorithm>

namespace brevanto {

namespace {

qsizetype indexIn(const QList<FileListItem> &visible, const QString &fullPath)
{
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (visible.at(i).fullPath == fullPath)
            return i;
    }
    return -1;
}

} // namespace

FileSelection::ClickResult FileSelection::click(const FileListItem &item, Qt::KeyboardModifiers modifiers,
                                                const QList<FileListItem> &visible)
{
    if (modifiers & Qt::ControlModifier) {
        // remove() returns false when the path was not selected, which is the case where the
        // toggle has to add it.
        if (!m_selected.remove(item.fullPath))
            m_selected.insert(item.fullPath);
        m_anchor = item.fullPath;
        m_cursor = item.fullPath;
        return ClickResult::none;
    }
    if (modifiers & Qt::ShiftModifier) {
        QString anchor = m_anchor.value_or(QString());
        // This fallback is not stored, so a second Shift click without an anchor starts from the
        // first row again.
        if (!m_anchor)
            anchor = visible.isEmpty() ? item.fullPath : visible.first().fullPath;
        m_selected = range(anchor, item.fullPath, visible);
        m_cursor = item.fullPath;
        return ClickResult::none;
    }
    m_selected = {item.fullPath};
    m_anchor = item.fullPath;
    m_cursor = item.fullPath;
    return item.isFolder() ? ClickResult::toggleFolder : ClickResult::none;
}

void FileSelection::move(bool down, bool extend, const QList<FileListItem> &visible)
{
    if (visible.isEmpty())
        return;
    std::optional<QString> current = m_cursor ? m_cursor : m_anchor;
    if (!current && !m_selected.isEmpty())
        current = *m_selected.cbegin();
    // A current row that is no longer visible also gives -1, and either arrow then goes to the
    // first row.
    const qsizetype index = current ? indexIn(visible, *current) : -1;
    qsizetype next = 0;
    if (index >= 0)
        next = down ? std::min(index + 1, visible.size() - 1) : std::max<qsizetype>(index - 1, 0);
    const QString target = visible.at(next).fullPath;
    if (!extend) {
        m_selected = {target};
        m_anchor = target;
        m_cursor = target;
        return;
    }
    if (!m_anchor)
        m_anchor = current ? *current : target;
    m_cursor = target;
    m_selected = range(*m_anchor, target, visible);
}

void FileSelection::selectAll(const QList<FileListItem> &visible)
{
    m_selected.clear();
    for (const FileListItem &item : visible)
        m_selected.insert(item.fullPath);
}

std::optional<FileListItem> FileSelection::itemToOpen(const QList<FileListItem> &visible) const
{
    if (m_selected.size() != 1)
        return std::nullopt;
    const qsizetype index = indexIn(visible, *m_selected.cbegin());
    if (index < 0)
        return std::nullopt;
    return visible.at(index);
}

QSet<QString> FileSelection::range(const QString &anchor, const QString &target, const QList<FileListItem> &visible)
{
    const qsizetype i = indexIn(visible, anchor);
    const qsizetype j = indexIn(visible, target);
    if (i < 0 || j < 0)
        return {target};
    QSet<QString> out;
    // The ends may come in either order: anchor at 5 and target at 2 select rows 2 to 5.
    for (qsizetype k = std::min(i, j); k <= std::max(i, j); ++k)
        out.insert(visible.at(k).fullPath);
    return out;
}

void FileSelection::clear()
{
    m_selected.clear();
    m_anchor.reset();
    m_cursor.reset();
}

} // namespace brevanto
