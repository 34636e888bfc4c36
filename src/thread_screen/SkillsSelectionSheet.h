#pragma once

#include "AttachmentItem.h"

#include "platform/ui/Screen.h"

#include <QAbstractButton>

#include <functional>

class QLabel;

namespace brevanto {

class IconView;

// One switchable skill: symbol, title and description as written, a check while it is on. A
// click flips the bound value at once.
class SkillToggleRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Binding {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    SkillToggleRow(const QString &icon, const QString &title, const QString &description, Binding isEnabled,
                   QWidget *parent = nullptr);

    bool isEnabled() const { return m_binding.get(); }
    QString title() const;
    QString description() const;
    // Draws the bound value again.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;

private:
    Binding m_binding;
    IconView *m_icon;
    QLabel *m_title;
    QLabel *m_description;
    IconView *m_check;
};

// The seven skills, each switched on its own. Every click writes through the binding, so the
// thread screen holds the current value while the sheet is still open; "Done" only closes.
class SkillsSelectionSheet : public Screen {
    Q_OBJECT
public:
    struct Binding {
        std::function<EnabledSkills()> get;
        std::function<void(const EnabledSkills &)> set;
    };

    SkillsSelectionSheet(Binding enabledSkills, std::function<void()> dismiss, QWidget *parent = nullptr);

    const QList<SkillToggleRow *> &rows() const { return m_rows; }

private:
    QList<SkillToggleRow *> m_rows;
};

} // namespace brevanto
