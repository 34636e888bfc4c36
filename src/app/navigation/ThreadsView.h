#pragma once

#include "ThreadListModel.h"

#include "platform/ui/Animations.h"
#include "platform/ui/Screen.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace brevanto {

class MenuButton;
class StepStack;

class CapsuleButton;
class FoldingBox;
class IconView;
class NavigationStack;
class ThreadRowView;

// The list of the user's threads. Opening a thread pushes the thread screen, which the window
// hands in as a factory, over the list.
class ThreadsView : public Screen {
    Q_OBJECT
public:
    using ThreadScreenFactory = std::function<Screen *(const Thread &thread)>;

    ThreadsView(ThreadsManager &threads, NotificationBus &bus, ThreadListModel::ApiKey apiKey,
                ThreadListModel::Host host, ThreadScreenFactory threadScreen, QWidget *parent = nullptr);

    ThreadListModel &model() { return *m_model; }

    // What shows, for tests: the rows in order, the message block's texts, the bar's buttons.
    QList<ThreadRowView *> rows() const;
    QString navigationTitle() const;
    QString messageTitle() const;
    QString messageDetail() const;
    QString messageButton() const;
    bool showsProgress() const;
    bool showsSelectionBar() const;
    QString deleteButtonText() const;
    NavigationStack *stack() const { return m_stack; }
    // The row the keyboard is on, -1 for none.
    int currentRow() const { return m_currentRow; }
    // The list's own bar (title and menu); off where the window's toolbar shows them.
    void setOwnBarShown(bool shown) override;
    bool isOwnBarShown() const { return !m_bar->isHidden(); }

protected:
    void onAppear() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    ThreadRowView *makeRow(const Thread &thread);
    // The keyboard's row's thread while the list has the focus.
    QString currentThreadId() const;
    int indexOfRow(const QString &threadId) const;
    void setCurrentRow(int index);
    bool handleKey(QKeyEvent *event);
    void renderRows(const QList<Thread> &threads, const std::optional<Transition> &transition);
    void showOpenedThread();
    void pressMessageButton();
    void confirmBulkDelete();
    void showCopyPrompt(const QString &name);
    void showRenamePrompt(const QString &title, bool openThread);
    void showThreadOptions();
    void confirmOpenThreadDelete();

    ThreadListModel *m_model;
    ThreadScreenFactory m_threadScreen;
    NavigationStack *m_stack;
    QWidget *m_listPage;
    QWidget *m_bar;
    bool m_ownBarShown = true;
    int m_currentRow = -1;
    // The keyboard is plainly at the current row (it moved there, or reached the list with Tab):
    // only then is the row lit as the keyboard's.
    bool m_keyboardRow = false;
    QLabel *m_title;
    MenuButton *m_optionsButton;
    QToolButton *m_doneButton;
    StepStack *m_content;
    QWidget *m_progress;
    QWidget *m_message;
    IconView *m_messageIcon;
    QLabel *m_messageTitle;
    QLabel *m_messageDetail;
    CapsuleButton *m_messageButton;
    QScrollArea *m_scroll;
    QWidget *m_rowsHost;
    QVBoxLayout *m_rowsLayout;
    QList<ThreadRowView *> m_rows;
    QWidget *m_selectionBar;
    FoldingBox *m_selectionFold;
    // How the next render shows a change of select mode; none: at once.
    std::optional<Transition> m_selectModeTransition;
    CapsuleButton *m_deleteButton;
    QPointer<QWidget> m_openedScreen;
};

} // namespace brevanto
