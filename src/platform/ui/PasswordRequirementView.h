#pragma once

#include "platform/PasswordRequirement.h"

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

} // namespace brevanto
