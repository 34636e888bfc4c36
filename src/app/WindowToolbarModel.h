#pragma once

#include "app/state/MacUserInfo.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <functional>
#include <optional>

class QMimeData;

namespace brevanto {

class NotificationBus;

// One toolbar item as the window draws it, described from the toolbar's state at the moment the
// item is inserted. Items are never changed in place: a new state means remove and insert again.
// One choice of the "More" menu: what it shows and the notification it posts.
struct MoreMenuAction {
    QString title;
    QString symbol;
    QString notification;
    QVariantMap userInfo;
    // Shown as a destructive choice (red), after a divider.
    bool destructive = false;
    // Greyed out and not choosable when false.
    bool enabled = true;

    bool operator==(const MoreMenuAction &) const = default;
};

struct ToolbarItem {
    enum class Kind {
        flexibleSpace,
        // Ends the leading group where the sidebar column ends.
        sidebarSeparator,
        // A symbol button; `bordered` for back and record-menu buttons.
        symbolButton,
        // The remaining compute tokens.
        creditsBadge,
        // The list view's name (" Recent Threads"), not clickable.
        listTitle,
        // The file browser's environment name with a chevron; opens the environment picker.
        environmentButton,
        // The title of an open record or of the environment editor.
        recordTitle,
        searchField,
        // The round "More" button whose menu is `menu`, or buildMoreMenu() at insertion time.
        moreMenu,
        // The editor's "Cancel" and "Save".
        cancelButton,
        saveButton,
    };

    QString identifier;
    Kind kind = Kind::flexibleSpace;
    QString symbol;
    QString text;
    QString label;
    QString toolTip;
    // The search field's text.
    QString value;
    // A menu button's own choices (a record's options); empty: the "More" menu of the list.
    QList<MoreMenuAction> menu;
    bool bordered = false;
    // Greyed out and not clickable when false.
    bool enabled = true;
    // The click; empty for items without one.
    std::function<void()> action;
};



// The window toolbar without pixels: which items stand in it, in which order, built from which
// state, and the notifications its clicks, menus, search typing and window drops post. Screens
// report what they show through the window notifications; this model follows them and tells the
// toolbar widget about every removal and insertion.
class WindowToolbarModel : public QObject {
    Q_OBJECT
public:
    static inline const QString flexibleSpace = QStringLiteral("NSToolbarFlexibleSpaceItemIdentifier");
    static inline const QString separator = QStringLiteral("NSToolbarSidebarTrackingSeparatorItemIdentifier");

    // The records a list view can open.
    enum class Record { thread, folder, schedule, agent, environment, skill, settings };

    static QStringList defaultItemIdentifiers();
    static QStringList allowedItemIdentifiers();

    // Starts with the default items and observes the ten notifications on `bus` for its lifetime,
    // and the lists' select-mode titles.
    explicit WindowToolbarModel(NotificationBus &bus, QObject *parent = nullptr);

    const QStringList &items() const { return m_items; }
    std::optional<ToolbarItem> itemForItemIdentifier(const QString &identifier);

    const QString &currentDetailView() const { return m_currentDetailView; }
    bool isShowing(Record record) const { return m_records[index(record)].showing; }
    const QString &title(Record record) const { return m_records[index(record)].title; }
    bool isShowingEnvironmentEdit() const { return m_isShowingEnvironmentEdit; }
    const QString &currentEnvironmentEditTitle() const { return m_currentEnvironmentEditTitle; }
    bool isEnvironmentEditSaving() const { return m_isEnvironmentEditSaving; }
    const QString &currentEnvironmentName() const { return m_currentEnvironmentName; }
    // The file browser shows an environment, so its commands have somewhere to act.
    bool hasFilesEnvironment() const { return m_hasFilesEnvironment; }

    // The notification handlers.
    void handleDetailViewChanged(const QVariantMap &userInfo);
    void handleRecordDetailChanged(Record record, const QVariantMap &userInfo);
    void handleEnvironmentEditChanged(const QVariantMap &userInfo);
    void handleListTitleChanged(const QVariantMap &userInfo);
    void handleFilesEnvironmentChanged(const QVariantMap &userInfo);

    void removeToolbarItem(const QString &identifier);
    // Back to the default items and no state, as at the window's start.
    void reset();
    const QString &searchText() const { return m_searchText; }

    // The "More" menu of the current detail view.
    QList<MoreMenuAction> buildMoreMenu() const;
    void perform(const MoreMenuAction &action);

    // Every edit of the search field.
    void searchTextDidChange(const QString &text);

    // Window drops: only the file browser takes them.
    bool canHandleDrop(const QMimeData &data) const;
    void dropEntered();
    // `windowPoint` is absent when the drag's position is unknown; nothing is posted then.
    void dropUpdated(std::optional<QPointF> windowPoint);
    void dropExited();
    // Hands the drop to the file screens. Whether the file browser takes anything of it (a row
    // of this application, or a file it can read, while it shows an environment): the program
    // the drag came from is told the copy was made only then.
    bool dropPerformed(const QList<DropItemProvider> &providers);
    // One provider per dragged file, in drag order, or one with the raw data of another item.
    static QList<DropItemProvider> providers(const QMimeData &data, bool fromThisApplication = false);

Q_SIGNALS:
    void itemInserted(int index, const QString &identifier);
    void itemRemoved(int index, const QString &identifier);

private:
    struct RecordState {
        bool showing = false;
        QString title;
    };
    struct RecordLayout {
        QString list;
        QString back;
        QString titleItem;
        QString menu;
        QString backToolTip;
        QString titleLabel;
        QString menuToolTip;
        QString backNotification;
        QString menuNotification;
    };

    static constexpr int recordCount = 7;
    static int index(Record record) { return int(record); }
    static const std::array<RecordLayout, recordCount> &recordLayouts();

    void insertItem(const QString &identifier, int at);
    int indexOf(const QString &identifier) const;
    void insertListItems(int separatorIndex);
    void post(const QString &name, const QVariantMap &userInfo = {});
    std::function<void()> poster(const QString &name);

    NotificationBus &m_bus;
    QStringList m_items;
    QString m_currentDetailView;
    std::array<RecordState, recordCount> m_records;
    bool m_isShowingEnvironmentEdit = false;
    QString m_currentEnvironmentEditTitle;
    bool m_isEnvironmentEditSaving = false;
    QString m_currentEnvironmentName = QStringLiteral("Select Environment");
    bool m_hasFilesEnvironment = false;
    QString m_searchText;
    // The title the shown list asks to be named by (its select mode's), if any.
    std::optional<QString> m_listTitle;
};

} // namespace brevanto
