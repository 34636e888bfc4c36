#pragma once

#include "PickerModel.h"

#include "platform/ui/Screen.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace brevanto {

class ReadStateView;

// The sheet of a picker: a title bar, then the loading state, the empty state or the list of its
// model's items with a check on the chosen one. It follows its model while open. Choosing a row
// lets the model announce the choice and closes the sheet.
class PickerSheet : public Screen {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString loading;
        // Over the reason of a list that could not be read ("Couldn't load environments").
        QString notRead;
        QString emptySymbol;
        QString empty;
        // Under the empty state's text; empty for none.
        QString emptyHint;
        // Whether the title bar has "Done" (closes without choosing).
        bool hasDone = false;
        // Details below the title instead of beside the badge.
        bool detailBelow = false;
    };

    PickerSheet(PickerModel &model, Texts texts, std::function<void()> dismiss, QWidget *parent = nullptr);

    PickerModel::Content shownContent() const { return m_shown; }
    QList<QAbstractButton *> rows() const { return m_rows; }
    // The row of the value held: the picker opens on it, so Return keeps the value and a look at
    // the list changes nothing. With none held, where the sheet put the keyboard (its Done, or the
    // first row).
    void takeKeyboard() override;
    // Why the list could not be read, with Retry: over the whole sheet when there is nothing
    // to list, above the rows of a list shown from before; none while the list is read.
    ReadStateView *readStateView() const { return m_readState; }

protected:
    void onAppear() override;

private:
    void rebuild();

    QPointer<PickerModel> m_model;
    Texts m_texts;
    std::function<void()> m_dismiss;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    PickerModel::Content m_shown = PickerModel::Content::loading;
    QList<QAbstractButton *> m_rows;
    QStringList m_rowIds;
    ReadStateView *m_readState = nullptr;
};

} // namespace brevanto
