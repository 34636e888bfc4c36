/*
 * Picks the one state a picker shows from its items, loading flag and read state; each setter
 * stores a differing value before it emits changed(), so a slot that asks content() gets the new
 * answer.
 */
#include "PickerModel.h"

namespace brevanto {

PickerModel::PickerModel(LoadingRule rule, QObject *parent)
    : QObject(parent)
    , m_rule(rule)
{
}

PickerModel::Content PickerModel::content(LoadingRule rule, bool isLoading, bool hasItems, const ReadState &state)
{
    // Under whileEmpty, items outrank a running load: with rows and isLoading true this returns
    // list, where always goes on to return loading.
    if (rule == LoadingRule::whileEmpty && hasItems)
        return Content::list;
    if (isLoading)
        return Content::loading;
    if (hasItems)
        return Content::list;
    // No items and no load running: the read state now tells an unread list from an empty one.
    switch (state.kind()) {
    case ReadState::Kind::notRead:
        return Content::notRead;
    case ReadState::Kind::loading:
        return Content::loading;
    case ReadState::Kind::loaded:
        break;
    }
    return Content::empty;
}

void PickerModel::setItems(QList<PickerItem> items)
{
    if (m_items == items)
        return;
    m_items = std::move(items);
    Q_EMIT changed();
}

void PickerModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT changed();
}

void PickerModel::setReadState(const ReadState &state)
{
    if (m_readState == state)
        return;
    m_readState = state;
    Q_EMIT changed();
}

void PickerModel::setSelectedId(const std::optional<QString> &id)
{
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    Q_EMIT changed();
}

} // namespace brevanto
