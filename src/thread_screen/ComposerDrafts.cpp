#include "ComposerDrafts.h"

#include "platform/ResetRegistry.h"

#include <QCoreApplication>

namespace brevanto {

ComposerDrafts &ComposerDrafts::shared()
{
    static ComposerDrafts *instance = new ComposerDrafts(QCoreApplication::instance());
    return *instance;
}

ComposerDrafts::ComposerDrafts(QObject *parent)
    : QObject(parent)
{
    // What one person typed is not shown to the next one who signs in.
    ResetRegistry::add(this, [this] { clear(); });
}

ComposerDrafts::Draft ComposerDrafts::draft(const QString &threadId) const
{
    return m_drafts.value(threadId);
}

void ComposerDrafts::setDraft(const QString &threadId, Draft draft)
{
    if (draft.isEmpty())
        m_drafts.remove(threadId);
    else
        m_drafts.insert(threadId, std::move(draft));
}

void ComposerDrafts::clear()
{
    m_drafts.clear();
}

} // namespace brevanto
