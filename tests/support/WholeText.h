#pragma once

#include <QString>
#include <QWidget>

namespace brevanto::test {

// The first part under `root` that shows less than it has to: a widget that wraps its text but
// got less height than its text needs at the width it is painted at, or one that reaches below
// `root`'s bottom edge, where it is cut off. Parts folded away (inside a box of no height) do
// not count. Empty when nothing is cut off; else the part's class and what it was short of.
inline QString cutOffPart(QWidget *root)
{
    const auto folded = [root](const QWidget *widget) {
        for (const QWidget *up = widget->parentWidget(); up && up != root; up = up->parentWidget()) {
            if (up->height() == 0)
                return true;
        }
        return false;
    };
    for (QWidget *part : root->findChildren<QWidget *>()) {
        if (!part->isVisibleTo(root) || folded(part))
            continue;
        const QString name = QString::fromLatin1(part->metaObject()->className());
        if (part->hasHeightForWidth() && part->height() < part->heightForWidth(part->width()))
            return name + QStringLiteral(" is %1 high at %2 wide, its text needs %3")
                              .arg(part->height())
                              .arg(part->width())
                              .arg(part->heightForWidth(part->width()));
        const int bottom = part->mapTo(root, QPoint(0, part->height())).y();
        if (bottom > root->height())
            return name + QStringLiteral(" ends at %1, below its row's %2").arg(bottom).arg(root->height());
    }
    return {};
}

} // namespace brevanto::test
