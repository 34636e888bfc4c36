#pragma once

#include "app/state/RecordListModel.h"

#include <optional>

namespace brevanto {

// A record list of one record type (anything with an `id`): it keeps the opened record.
template <class Record>
class SelectableRecordList : public RecordListModel {
public:
    const std::optional<Record> &selectedRecord() const { return m_selected; }
    void select(const Record &record)
    {
        m_selected = record;
        emit selectionChanged();
    }

protected:
    using RecordListModel::RecordListModel;

    std::optional<QString> selectedId() const override
    {
        if (!m_selected)
            return std::nullopt;
        return m_selected->id;
    }
    void clearSelection() override { m_selected.reset(); }

private:
    std::optional<Record> m_selected;
};

} // namespace brevanto
