#include "NamePicker.h"

#include "AppTheme.h"
#include "FocusRing.h"
#include "Icons.h"
#include "NameFit.h"
#include "WheelScrollsPage.h"

#include "platform/Text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace brevanto {

namespace {

constexpr int arrowSize = 14;
constexpr int arrowInset = 14;
// A row of the list: as tall as a menu's, its name where the picker shows it (the picker's padding).
constexpr int rowHeight = 30;
constexpr int rowInset = 10;

// The list's rows: each name fitted to the row, and no row asking for more than the picker's
// width, so the list opens no wider than the picker.
class FittedNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // As tall as a row of the picker's font, whatever the name: the style measures the text it is
    // given whole, and a list of names of 100,000 characters held the window at every opening.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem measured = option;
        initStyleOption(&measured, index);
        measured.text = QStringLiteral("M");
        const QWidget *view = option.widget;
        QStyle *style = view ? view->style() : QApplication::style();
        const int height = style->sizeFromContents(QStyle::CT_ItemViewItem, &measured, QSize(), view).height();
        return {0, std::max(rowHeight, height)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem fitted = option;
        initStyleOption(&fitted, index);
        const QWidget *view = option.widget;
        QStyle *style = view ? view->style() : nullptr;
        if (!style) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The row's fill and marks by the style; the name over it, fitted, under the picker's own.
        const QVariant whole = index.data(NamePicker::wholeNameRole);
        const QString name = whole.isValid() ? whole.toString() : fitted.text;
        fitted.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &fitted, painter, view);
        const QRect room = option.rect.adjusted(rowInset, 0, -rowInset, 0);
        painter->save();
        painter->setFont(fitted.font);
        painter->setPen(fitted.palette.color(QPalette::Normal, (fitted.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                                       : QPalette::Text));
        NameFit::draw(*painter, room, Qt::AlignVCenter | Qt::AlignLeft, NameFit::shortened(name, fitted.font, room.width()));
        painter->restore();
    }
};

} // namespace

NamePicker::NamePicker(QWidget *parent)
    : QComboBox(parent)
{
    // As wide as the form makes it; a long name asks for no more.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setItemDelegate(new FittedNameDelegate(this));
    view()->setTextElideMode(Qt::ElideNone);
    // The sheet scrolls under the pointer: the wheel turns a choice only for a person plainly at
    // it with the keyboard, not one just made with a click (which leaves the keyboard here).
    WheelScrollsPage::apply(this);
}

void NamePicker::showPopup()
{
    QComboBox::showPopup();
    QWidget *list = view()->window();
    if (list && list != window() && list->width() > width()) {
        QRect narrowed = list->geometry();
        narrowed.setWidth(width());
        // Under the picker, whichever side Qt moved it to keep a wide list on the screen.
        narrowed.moveLeft(mapToGlobal(QPoint(0, 0)).x());
        list->setGeometry(narrowed);
    }
}

void NamePicker::addName(const QString &name, const QVariant &data)
{
    QString listed = name;
    if (name.size() > listedUnits) {
        const qsizetype end = text::characterStartAt(name, listedUnits);
        listed = name.first(end > 0 ? end : listedUnits) + QStringLiteral("\u2026");
    }
    addItem(listed, data);
    setItemData(count() - 1, name, wholeNameRole);
}

QString NamePicker::currentName() const
{
    const QVariant whole = currentData(wholeNameRole);
    return whole.isValid() ? whole.toString() : currentText();
}

QRect NamePicker::textRoom() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QRect room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Never under the arrow the picker draws.
    room.setRight(std::min(room.right(), width() - arrowInset - arrowSize - 6));
    return room;
}

QString NamePicker::shownText() const
{
    return NameFit::shortened(currentName(), font(), textRoom().width());
}

void NamePicker::paintEvent(QPaintEvent *)
{
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
    }
    QPainter painter(this);
    // The name in its own direction, as the list's rows draw it: a right-to-left name starts at
    // the right and its "…" stands at its left, where it was cut (the style would draw it in the
    // window's direction, "…" on the wrong side).
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::Text));
    NameFit::draw(painter, textRoom(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
    const QRect arrow(width() - arrowInset - arrowSize, (height() - arrowSize) / 2, arrowSize, arrowSize);
    Icons::icon(QStringLiteral("chevron.down"), AppTheme::textSecondary(), arrowSize).paint(&painter, arrow);
    FocusRing::paint(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 11);
}

} // namespace brevanto
