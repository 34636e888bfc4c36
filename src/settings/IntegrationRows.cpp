/*
 * Builds the small widgets that the integration cards are put together from: plain-text labels,
 * numbered steps, a command list and a coloured message line. integrationLabel makes each of their
 * labels, so font, colour and text format are set in one place. IntegrationCommandList turns the
 * pairs from commands() into one CommandRow apiece. IntegrationMessageLine is the one that changes
 * after construction: its owner calls setMessage to fill and show it, or to clear and hide it.
 */
#include "IntegrationRows.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

QLabel *integrationLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    // QLabel guesses the format by default and would render text that looks like HTML; PlainText
    // shows the characters as they are.
    label->setTextFormat(Qt::PlainText);
    setTextColor(label, color);
    return label;
}

StepRow::StepRow(int number, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The number is cast to qint64 to match the 64-bit %lld in the catalogue key; step 1 reads
    // "1.".
    QLabel *index = integrationLabel(L("%lld.", {qint64(number)}), Fonts::system(13, QFont::Medium), AppTheme::textTertiary(), this);
    index->setFixedWidth(16);
    index->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QLabel *body = integrationLabel(text, Fonts::system(13), AppTheme::textSecondary(), this);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(index, 0, Qt::AlignTop);
    // The stretch of 1 against 0 gives the instruction all the width left beside the 16-pixel
    // number, so it wraps there and never under the number.
    row->addWidget(body, 1, Qt::AlignTop);
}

CommandRow::CommandRow(const QString &command, const QString &description, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(integrationLabel(command, Fonts::monospaced(13, QFont::Medium), Qt::white, this), 0, Qt::AlignVCenter);
    row->addWidget(integrationLabel(Catalog::text(QStringLiteral("—")), Fonts::system(13), AppTheme::textTertiary(), this), 0, Qt::AlignVCenter);
    QLabel *text = integrationLabel(description, Fonts::system(13), AppTheme::textSecondary(), this);
    text->setWordWrap(true);
    row->addWidget(text, 1, Qt::AlignVCenter);
}

QList<std::pair<QString, QString>> IntegrationCommandList::commands()
{
    return {{QStringLiteral("/run"), L("Run a task")},
            {QStringLiteral("/status"), L("Check running tasks")},
            {QStringLiteral("/help"), L("Show all commands")}};
}

IntegrationCommandList::IntegrationCommandList(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addWidget(integrationLabel(L("Available commands:"), Fonts::system(12), AppTheme::textSecondary(), this));
    auto *rows = new QVBoxLayout;
    rows->setSpacing(4);
    for (const auto &[command, description] : commands())
        rows->addWidget(new CommandRow(command, description, this));
    column->addLayout(rows);
}

IntegrationMessageLine::IntegrationMessageLine(Kind kind, QWidget *parent)
    : QWidget(parent)
{
    const bool error = kind == Kind::error;
    const QColor color = error ? SystemColors::red() : SystemColors::green();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new IconView(error ? QStringLiteral("exclamationmark.circle.fill") : QStringLiteral("checkmark.circle.fill"),
                                16, color, this),
                   0, Qt::AlignVCenter);
    m_text = integrationLabel(QString(), Fonts::system(13), color, this);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    // Starts hidden, as there is no message yet; a hidden widget takes no room in the card's
    // layout.
    hide();
}

void IntegrationMessageLine::setMessage(const std::optional<QString> &message)
{
    // No value clears the old text as well as hiding the line, so text() is then empty. An empty
    // string that is present still counts as a message and shows the line with its icon alone.
    m_text->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

QString IntegrationMessageLine::text() const
{
    return m_text->text();
}

} // namespace brevanto
