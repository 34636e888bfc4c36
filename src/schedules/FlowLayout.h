#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace brevanto::schedules {

// The planned-task editor's chip layout (the kit's own flow layout serves tags and pills).
// Lines its items up from left to right and starts a new row when the next item would pass the
// right edge, like words in a paragraph. Items always get their own size hint; they are never
// squeezed into what is left of a row.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    struct Arrangement {
        QSizeF size;
        // The top-left corner of each item, in item order.
        QList<QPointF> offsets;
    };

    // The arrangement itself. Without a width every item goes into the first row and the width
    // is infinite. An item wider than the row sits alone at its left edge and overflows.
    static Arrangement arrange(std::optional<qreal> width, const QList<QSizeF> &items, qreal spacing);

    explicit FlowLayout(QWidget *parent = nullptr, qreal spacing = 8);
    ~FlowLayout() override;

    qreal flowSpacing() const { return m_spacing; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // One row of everything: the width the layout would like when nothing constrains it.
    QSize sizeHint() const override;
    // The widest item, so a narrow row can still hold every item on a line of its own.
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSizeF> itemSizes() const;

    QList<QLayoutItem *> m_items;
    qreal m_spacing;
};

} // namespace brevanto::schedules
