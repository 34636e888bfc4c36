#pragma once

#include <QComboBox>

namespace brevanto {

// A choice among names a person or the service chose (an agent, an environment). However long a
// name, the picker keeps the width its form gives it: it shows the chosen name's start and "…"
// where its room ends, and its list opens as wide as the picker with each name fitted the same
// way. It draws its own drop-down arrow and, while it has the keyboard, the kit's focus ring; the
// wheel turns it only for a person plainly at it with the keyboard.
class NamePicker : public QComboBox {
    Q_OBJECT
public:
    explicit NamePicker(QWidget *parent = nullptr);

    // Lists `name` with `data`. The item's own text (what Qt measures and reads out) is its start,
    // of at most `listedUnits` units, "…" after it when cut; the row and the picker show the whole
    // name fitted to their room.
    void addName(const QString &name, const QVariant &data = {});
    // The whole name of the chosen item.
    QString currentName() const;
    // What the picker shows of the chosen name now.
    QString shownText() const;

    // Where an item keeps its whole name.
    static constexpr int wholeNameRole = Qt::UserRole + 1;
    // Qt measures every item's text whole as the list opens (each of a thousand emoji sequences
    // at a cost): an item's text is as long as a name a person reads out, not the name.
    static constexpr qsizetype listedUnits = 64;

    // The list opens as wide as the picker (Qt widens it to its longest name).
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRoom() const;
};

} // namespace brevanto
