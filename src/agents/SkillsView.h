#pragma once

#include "model/Agent.h"

#include "platform/ui/Screen.h"

#include <QList>
#include <QPointer>

class QStackedWidget;
class QVBoxLayout;

namespace brevanto {

class MessagePanel;
class NavigationStack;
class NotificationBus;
class RecordRow;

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
class SkillsView : public Screen {
    Q_OBJECT
public:
    static constexpr int compactWidthLimit = 700;

    SkillsView(NotificationBus &bus, QWidget *parent = nullptr);

    const QString &searchText() const { return m_searchText; }
    std::optional<Skill> selectedSkill() const;
    void select(const Skill &skill);
    void closeDetail();

    // For tests.
    QList<RecordRow *> rows() const { return m_rows; }
    MessagePanel *messagePanel() const { return m_message; }
    NavigationStack *stack() const { return m_stack; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    NotificationBus &m_bus;
    NavigationStack *m_stack;
    QWidget *m_listPage;
    QStackedWidget *m_content;
    MessagePanel *m_message;
    QVBoxLayout *m_rowsLayout;
    QList<RecordRow *> m_rows;
    QString m_searchText;
    QPointer<SkillDetailView> m_detail;
    bool m_regular = true;
};

} // namespace brevanto
