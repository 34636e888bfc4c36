#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace brevanto {

// Where the keyboard was, to give it back to the same place later (a box that closes, a page
// that goes): the control itself while it can still be used, else the one that took its place
// when what held it was drawn again meanwhile (a list's rows built anew while a box stood over
// them): the same kind of control, of the same name, the same how-many-th of its kind in the
// nearest part that is still there. Never a control of another screen.
class KeyboardPlace {
public:
    KeyboardPlace() = default;
    explicit KeyboardPlace(QWidget *control);

    // Controls of one `role` are like each other whatever each is called now (a copy button that
    // reads "Copied" for a while, a chip's remove button named for its file).
    static void setRole(QWidget *control, const QString &role);

    bool isEmpty() const { return m_levels.isEmpty() && !m_control; }
    // The control there now, shown and enabled; null when there is none.
    QWidget *control() const;
    // The nearest part that held the control and is still shown (its screen at most): it holds
    // the keyboard where no control of the place is left, so that keys scroll it and the next
    // Tab goes on from there. Null when all of it has gone.
    QWidget *holder() const;

private:
    // A part round the control, and how many controls like it came before it there.
    struct Level {
        QPointer<QWidget> holder;
        int ordinal = 0;
    };

    bool isLike(const QWidget *widget) const;
    QList<QWidget *> likeControlsIn(QWidget *holder) const;

    QPointer<QWidget> m_control;
    QByteArray m_kind;
    QString m_name;
    // From the control's parent out to its screen.
    QList<Level> m_levels;
};

} // namespace brevanto
