#pragma once

#include "platform/ListContent.h"
#include "platform/ui/Screen.h"

#include <QList>
#include <QStringList>

#include <functional>

class QHBoxLayout;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace brevanto {

class MessagePanel;
class NavigationStack;
class RecordRow;
class StepStack;

// A list destination (environments, agents, skills): the title bar with an optional options
// menu, a spinner while the first load runs, one message panel for the empty, error and
// no-results states, and rows in optional sections, over a navigation stack that pushes the
// details. The screen that configures it fills the rows and says which state shows; the options
// and delete dialogs of an opened row are opened here, on the screen, so they close with it.
class ListScreen : public Screen {
    Q_OBJECT
public:
    static constexpr int compactWidthLimit = 700;

    NavigationStack *stack() const { return m_stack; }

    // For tests: what shows.
    QList<RecordRow *> rows() const { return m_rows; }
    QStringList headers() const;
    MessagePanel *messagePanel() const { return m_message; }
    bool showsSpinner() const;
    bool showsList() const;
    bool isOwnBarShown() const;

    void setOwnBarShown(bool shown) override;
    // With the list on show: onto the row the keyboard was last on (the record opened, edited or
    // made), the one that took its place when that record went, or the first; with no rows, the
    // message panel's button. A record's page on show takes it as that page does.
    void takeKeyboard() override;

protected:
    explicit ListScreen(const QString &title, QWidget *parent = nullptr);

    // The "…" button at the end of the title bar; the caller adds the menu's entries.
    QMenu *addOptionsMenu(const QString &accessibleName);
    // A spinner page for the first load (a list that never loads has none).
    void addSpinner();

    QWidget *listPage() const { return m_listPage; }

    // What a list of records says where it has no rows to show.
    struct Messages {
        QString loadFailed;
        QString emptySymbol;
        QString emptyTitle;
        QString emptyMessage;
        QString emptyButton;
    };
    // Shows the page for `content`: the spinner, the message panel (the load `error`, no records
    // yet, or nothing matching `searchText`) or the rows. The panel's button (Retry, or the
    // create button of an empty list) is the screen's to connect.
    void showContent(ListContent content, const Messages &messages, const QString &error, const QString &searchText);
    // The no-results message of a search that matches nothing.
    void showNoResults(const QString &searchText);
    void showList();

    // The rows are built again on every change: the old ones go, new ones follow in order. A
    // keyboard on one of them stays on its record's new row, or on the row that takes its place.
    void clearRows();
    void addSectionHeader(const QString &title);
    // Takes `row`, the record `id`'s, sized for the screen's current width.
    void addRow(RecordRow *row, const QString &id);
    // The record `id` was just made: its row takes the keyboard (once it shows).
    void keyboardToRecord(const QString &id);
    // A form that may make a record opens over the list (a sheet, or a page pushed on its stack):
    // the list itself (no control of it) holds the keyboard as the form opens, so that the form
    // gives it back there and not to where it was asked for (the toolbar's menu, a row). Once the
    // form has gone, formLeft() gives it to the row of the record made (keyboardToRecord, told
    // as the form ends), else to the row it was last on: the keyboard lands once, where it stays.
    void keyboardToListForForm();
    void formLeft();

    // The options of an opened row: "Edit" and "Delete" when it can be changed, "Cancel" always;
    // "Delete" asks `deleteQuestion` first. The handlers run only while this screen lives.
    void showRowOptions(const QString &title, const QString &name, bool changeable, std::function<void()> edit,
                        const QString &deleteQuestion, std::function<void()> remove);

    // The list came back on top of the stack; `wasCovered` when a detail or editor was pushed
    // over it since it last showed.
    virtual void onListOnTop(bool wasCovered) { Q_UNUSED(wasCovered); }

    void resizeEvent(QResizeEvent *event) override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void confirmDelete(const QString &question, std::function<void()> remove);
    // The row the keyboard goes to in the list: the record's, or the one now at its place.
    RecordRow *keyboardRow() const;
    void finishRebuild();

    NavigationStack *m_stack;
    QWidget *m_listPage;
    QWidget *m_barHost;
    QHBoxLayout *m_bar;
    StepStack *m_content;
    QWidget *m_progress = nullptr;
    MessagePanel *m_message;
    QWidget *m_scroll;
    QVBoxLayout *m_rowsLayout;
    QList<RecordRow *> m_rows;
    QStringList m_rowIds;
    // The record whose row had the keyboard last, and where that row stood.
    QString m_keyboardId;
    qsizetype m_keyboardIndex = 0;
    // The rows are being built again with the keyboard on the list.
    bool m_keyboardInRebuild = false;
    QWidget *m_rowsHost = nullptr;
    QList<QLabel *> m_headers;
    bool m_regular = true;
    bool m_listCovered = false;
};

} // namespace brevanto
