#pragma once

#include "Animations.h"

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace brevanto {

// Holds one widget and opens it, folds it away or follows a change of its size by growing or
// shrinking along one direction. The content itself shows or hides at once, as the screen's
// state says; only the box's extent takes the transition's time, so what follows the box in its
// layout glides instead of jumping. While folding away the box paints the content as it was.
class FoldingBox : public QWidget {
    Q_OBJECT
public:
    explicit FoldingBox(QWidget *content, Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    bool isOpen() const { return m_open; }
    bool isMoving() const { return m_animation.state() == QAbstractAnimation::Running; }

    // Opens or folds the content: over `transition` when one is given and the box's
    // surroundings are on screen, else at once.
    void setOpen(bool open, const std::optional<Transition> &transition = std::nullopt);
    // Call before the content changes its size (rows arrive): the box moves from its present
    // extent to the content's new one over `transition`.
    void followContent(const Transition &transition);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool mayAnimate() const;
    int extent() const;
    // The content's own extent along the box's direction, for the given size across it
    // (-1: its size hint).
    int naturalExtent(int across) const;
    int shownExtent(int across) const;
    void placeContent();
    void start(const Transition &transition);
    void finished();

    QWidget *m_content;
    Qt::Orientation m_orientation;
    bool m_open = true;
    int m_fromExtent = 0;
    qreal m_progress = 1;
    QVariantAnimation m_animation;
    QPixmap m_snapshot;
    QPoint m_snapshotOrigin;
};

} // namespace brevanto
