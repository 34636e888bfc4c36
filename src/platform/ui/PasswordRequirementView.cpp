/*
 * Shows password rules as rows of a symbol and a text that change with the password.
 * PasswordRulesView builds its rows once, from the rules evaluated for an empty password. After
 * that setPassword evaluates the new password and hands each result to the row at the same
 * position, so the rules must keep their order between calls.
 */
#include "PasswordRequirementView.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

PasswordRequirementView::PasswordRequirementView(const PasswordRequirement &requirement, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new IconView(QStringLiteral("circle"), 12, AppTheme::textTertiary(), this))
    , m_text(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_symbol);
    // Keeps a rule's text from being read as rich text if it contains markup characters.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(Fonts::system(12));
    layout->addWidget(m_text);
    layout->addStretch(1);
    setRequirement(requirement);
}

void PasswordRequirementView::setRequirement(const PasswordRequirement &requirement)
{
    m_requirement = requirement;
    const QColor color = requirement.isMet ? SystemColors::green() : AppTheme::textTertiary();
    m_symbol->setSymbol(requirement.isMet ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_symbol->setColor(color);
    m_text->setText(requirement.text);
    setTextColor(m_text, color);
    // Puts the state into words for a screen reader, which gets nothing from the symbol's shape
    // and colour.
    setAccessibleName(L("%@, %@", {requirement.text, requirement.isMet ? L("met") : L("not met")}));
}

PasswordRulesView::PasswordRulesView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    for (const PasswordRequirement &rule : PasswordRequirement::evaluate(QString())) {
        auto *row = new PasswordRequirementView(rule, this);
        layout->addWidget(row);
        m_rows.append(row);
    }
}

void PasswordRulesView::setPassword(const QString &password)
{
    const QList<PasswordRequirement> rules = PasswordRequirement::evaluate(password);
    // Stops at the shorter list: extra rules get no row, and rows left over keep their last state.
    for (qsizetype i = 0; i < rules.size() && i < m_rows.size(); ++i)
        m_rows[i]->setRequirement(rules[i]);
}

} // namespace brevanto
