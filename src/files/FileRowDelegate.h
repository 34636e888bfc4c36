#pragma once

#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace brevanto {

struct EnvironmentFile;

// Paints the rows of both file screens: zebra stripes, the selection inset, the drop tint of a
// targeted folder, and the name cell with its indent, disclosure chevron, tick circle and icon.
class FileRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // What the rows show beyond their own data, read when a row is painted.
    struct Host {
        std::function<bool(const QString &fullPath)> isSelected;
        std::function<bool()> isSelectMode;
        std::function<bool(const QString &entryPath)> isChecked;
        std::function<std::optional<QString>()> dropTargetedFolder;
        std::function<bool(const QString &fullPath)> isExpanded;
        // The entry behind a row key, for its icon and tick.
        std::function<const EnvironmentFile *(const QString &fullPath)> entry;
        // The root browser's tree shows chevrons and indents; the folder screen does not.
        bool showsDisclosure = true;
    };

    explicit FileRowDelegate(Host host, QObject *parent = nullptr);

    // Column widths, shared with the header.
    static constexpr int dateWidth = 150;
    static constexpr int sizeWidth = 70;
    static constexpr int kindWidth = 116; // 16 of leading space
    static constexpr int rowHeight = 30;
    static constexpr int indentPerLevel = 20;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintRowBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintName(QPainter *painter, const QRect &rect, const QModelIndex &index) const;

    Host m_host;
};

// The symbol of an entry: a folder, a picture in its kind's colour, or a text page.
QPixmap fileIconPixmap(const EnvironmentFile &file, int size, qreal devicePixelRatio);

} // namespace brevanto
