#pragma once

#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"

#include <QColor>
#include <QFont>

namespace brevanto::markdownstyle {

// How a block of markdown looks, shared by the chat text and the document view so the two read
// alike. The functions take either renderer's block type: both name their kinds the same way.

constexpr qreal blockSpacing = 8;
constexpr qreal bodyLineSpacing = 4;
constexpr qreal markerSpacing = 8;
constexpr qreal numberMarkerMinWidth = 20;
constexpr qreal codeInset = 12;
constexpr qreal codeRadius = 8;
constexpr qreal ruleInset = 8;
constexpr qreal unwrappedWidth = 1e6;

inline QColor codeBackground()
{
    return AppTheme::codeBackground();
}

template <typename BlockType>
QFont blockFont(BlockType type)
{
    switch (type) {
    case BlockType::heading1:
        return Fonts::system(24, QFont::Bold);
    case BlockType::heading2:
        return Fonts::system(20, QFont::Bold);
    case BlockType::heading3:
        return Fonts::system(17, QFont::DemiBold);
    case BlockType::codeBlock:
        return Fonts::monospaced(13);
    default:
        return Fonts::system(15);
    }
}

template <typename BlockType>
qreal topInset(BlockType type)
{
    switch (type) {
    case BlockType::heading1:
        return 8;
    case BlockType::heading2:
        return 6;
    case BlockType::heading3:
        return 4;
    default:
        return 0;
    }
}

template <typename BlockType>
qreal lineSpacing(BlockType type)
{
    return type == BlockType::paragraph || type == BlockType::listItem || type == BlockType::numberedListItem
        ? bodyLineSpacing
        : 0;
}

} // namespace brevanto::markdownstyle
