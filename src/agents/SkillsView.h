#pragma once

#include "model/Agent.h"

#include "platform/ui/ListScreen.h"

#include <QList>
#include <QPointer>

namespace brevanto {

class NotificationBus;

// One skill: its header, description, capabilities and example prompts.
class SkillDetailView : public Screen {
    Q_OBJECT
public:
    explicit SkillDetailView(const Skill &skill, QWidget *parent = nullptr);

    const Skill &skill() const { return m_skill; }

private:
    Skill m_skill;
};

// The built-in skills, searched with the window toolbar's search text; a row pushes its detail.
class SkillsView : public ListScreen {
    Q_OBJECT
public:
    SkillsView(NotificationBus &bus, QWidget *parent = nullptr);

    const QString &searchText() const { return m_searchText; }
    std::optional<Skill> selectedSkill() const;
    void select(const Skill &skill);
    void closeDetail();

protected:
    void onListOnTop(bool wasCovered) override;

private:
    void render();

    NotificationBus &m_bus;
    QString m_searchText;
    QPointer<SkillDetailView> m_detail;
};

} // namespace brevanto
