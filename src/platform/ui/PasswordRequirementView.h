#pragma once

#include "platform/PasswordRequirement.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace brevanto {

class IconView;

// One password rule under the password field: a check mark in green when met, an empty circle
// in faint text when not.
class PasswordRequirementView : public QWidget {
    Q_OBJECT
public:
    explicit PasswordRequirementView(const PasswordRequirement &requirement, QWidget *parent = nullptr);

    void setRequirement(const PasswordRequirement &requirement);
    const PasswordRequirement &requirement() const { return m_requirement; }

private:
    PasswordRequirement m_requirement;
    IconView *m_symbol;
    QLabel *m_text;
};

// The rules a new password must meet, one row each, live as the person types: what the sign-up
// form and the password change both show under the new password.
class PasswordRulesView : public QWidget {
    Q_OBJECT
public:
    explicit PasswordRulesView(QWidget *parent = nullptr);

    // Marks each rule met or not for `password`.
    void setPassword(const QString &password);
    const QList<PasswordRequirementView *> &rows() const { return m_rows; }

private:
    QList<PasswordRequirementView *> m_rows;
};

} // namespace brevanto
