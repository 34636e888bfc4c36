#pragma once

#include "app/state/RecordListModel.h"

#include <QList>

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

    // The opened record as `records` (the list just read) hold it: what names it (the options'
    // title) shows a rename made in its editor, not the name it had when it was opened.
    void follow(const QList<Record> &records)
    {
        if (!m_selected)
            return;
        for (const Record &record : records) {
            if (record.id == m_selected->id) {
                m_selected = record;
                return;
            }
        }
    }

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
