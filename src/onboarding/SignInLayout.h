#pragma once

#include <QHBoxLayout>
#include <QWidget>

namespace brevanto {

// A row that gives `content` the full width less `sidePadding` on each side, but never more
// than `maxWidth`; beyond that the content stays centred. The sign-in and tour screens use it
// so their buttons keep a readable width in a wide window.
inline QHBoxLayout *widthLimitedRow(QWidget *content, int maxWidth, int sidePadding)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row->setSpacing(0);
    content->setMaximumWidth(maxWidth);
    content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
    row->addStretch(0);
    row->addWidget(content, 1);
    row->addStretch(0);
    return row;
}

} // namespace brevanto
