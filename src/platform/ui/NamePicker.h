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

    // What the picker shows of the chosen name now.
    QString shownText() const;

    // The list opens as wide as the picker (Qt widens it to its longest name).
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRoom() const;
};

} // namespace brevanto
