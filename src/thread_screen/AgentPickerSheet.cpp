/*
 * Fills a sheet with one row per agent, or with a loading or empty message. The constructor
 * settles the state once through content(), and nothing here updates it afterwards, so a changed
 * agent list needs a new sheet. Each row takes its badge from modelShortName() and its preview
 * from instructionPreview(), and a click reports the id before closing.
 */
#include "AgentPickerSheet.h"

#include "SheetParts.h"

#include "platform/Catalog.h"
#include "platform/Text.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

using namespace Qt::StringLiterals;

AgentPickerSheet::Content AgentPickerSheet::content(bool isLoading, bool hasAgents)
{
    // Agents are tested first, so a reload with agents already at hand keeps the list on show
    // instead of the loading message.
    if (hasAgents)
        return Content::list;
    return isLoading ? Content::loading : Content::empty;
}

QString AgentPickerSheet::modelShortName(const QString &model)
{
    // The known ids need exact matches: they end in a number, so the last-piece rule below would
    // label them "5" or "6".
    if (model == u"claude-haiku-4-5"_s)
        return u"Haiku"_s;
    if (model == u"claude-sonnet-4-5"_s)
        return u"Sonnet"_s;
    if (model == u"claude-opus-4-6"_s)
        return u"Opus"_s;
    if (!model.contains(u'-'))
        return model;
    const QString last = model.split(u'-').last();
    // Word capitalisation: each word's first letter upper-case, the rest lower-case.
    QString out = last.toLower();
    bool wordStart = true;
    for (QChar &c : out) {
        // A digit also counts as the start of a word, so "my-model-MINI" gives "Mini", "x-v2.pro"
        // gives "V2.Pro" and "x-2FAST" gives "2fast".
        if (c.isLetterOrNumber()) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return out;
}

std::optional<QString> AgentPickerSheet::instructionPreview(const std::optional<QString> &instructions)
{
    if (!instructions || instructions->isEmpty())
        return std::nullopt;
    // Counting graphemes keeps a combined character such as an emoji whole. Exactly 40 are
    // returned unchanged; 41 become the first 40 plus "...".
    if (text::graphemeCount(*instructions) <= 40)
        return *instructions;
    return text::graphemePrefix(*instructions, 40) + u"..."_s;
}

AgentPickerSheet::AgentPickerSheet(std::optional<QString> selectedAgentId, QList<Agent> agents, bool isLoading,
                                   std::function<void(const QString &)> selectAgent, std::function<void()> dismiss,
                                   QWidget *parent)
    : Screen(parent)
    , m_content(content(isLoading, !agents.isEmpty()))
{
    auto *column = SheetParts::frame(this, L("Select Agent"), dismiss);
    switch (m_content) {
    case Content::loading:
        SheetParts::centredState(column, {}, L("Loading agents..."), true);
        return;
    case Content::empty:
        SheetParts::centredState(column, u"person.2"_s, L("No agents available"), false);
        return;
    case Content::list:
        break;
    }
    auto *list = SheetParts::list(column);
    for (const Agent &agent : agents) {
        auto *row = SheetParts::row(list);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *name = new QLabel(agent.name, row);
        // Agent names and instructions are free text; without this QLabel would guess the format
        // and could render markup in them.
        name->setTextFormat(Qt::PlainText);
        name->setFont(Fonts::system(17, QFont::Medium));
        texts->addWidget(name);
        auto *details = new QHBoxLayout;
        details->setSpacing(8);
        if (agent.model) {
            auto *badge = new QLabel(modelShortName(*agent.model), row);
            badge->setTextFormat(Qt::PlainText);
            badge->setFont(Fonts::system(12, QFont::Medium));
            badge->setProperty("surface", u"accentBadge"_s);
            details->addWidget(badge);
        }
        if (const std::optional<QString> preview = instructionPreview(agent.instructions)) {
            auto *label = new QLabel(*preview, row);
            label->setTextFormat(Qt::PlainText);
            label->setFont(Fonts::system(13));
            label->setProperty("textRole", u"tertiary"_s);
            details->addWidget(label);
        }
        details->addStretch();
        texts->addLayout(details);
        line->addLayout(texts, 1);
        // With no agent selected the optional is unset and equals no id, so no row gets the
        // checkmark.
        if (selectedAgentId == agent.id)
            line->addWidget(new IconView(u"checkmark"_s, 16, AppTheme::accent(), row));
        const QString id = agent.id;
        // Everything is captured by value, since the agent list and the callbacks passed in are
        // gone when a click arrives. The choice is reported before dismiss() closes the sheet.
        connect(row, &QAbstractButton::clicked, this, [selectAgent, dismiss, id] {
            selectAgent(id);
            dismiss();
        });
        m_rows.append(row);
    }
}

} // namespace brevanto
