#pragma once

#include "EnvironmentDetailModel.h"

#include "platform/ui/Screen.h"

#include <QPointer>

#include <functional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace brevanto {

class BusyIndicator;
class NavigationStack;
class NotificationBus;
class ReadStateView;
class TextButton;
class ToggleSwitch;

// The storage bar: a row of rounded segments, lit from the left as far as the use reaches.
class StorageProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit StorageProgressBar(QWidget *parent = nullptr);

    void setPercentage(double percentage);
    void setCompact(bool compact);
    double percentage() const { return m_percentage; }
    int litSegments() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_percentage = 0;
    bool m_compact = false;
};

// One environment: its header, storage use, the agents' internet switch and its configuration.
// The editor for it is pushed on `stack` when the list's options ask for it.
class EnvironmentDetailView : public Screen {
    Q_OBJECT
public:
    // Below this width the screen counts as compact.
    static constexpr int compactWidthLimit = 700;

    EnvironmentDetailView(EnvironmentsManager &store, NotificationBus &bus, AgentEnvironment environment,
                          NavigationStack *stack, QWidget *parent = nullptr);

    EnvironmentDetailModel &model() { return *m_model; }

    // For tests.
    QString nameText() const;
    QString storageText() const;
    QStringList sectionTitles() const;
    ToggleSwitch *internetSwitch() const { return m_internet; }
    StorageProgressBar *storageBar() const { return m_bar; }
    // Reads the storage use again; shown only while it is not known.
    QAbstractButton *storageRetryButton() const;
    QWidget *editor() const { return m_editor; }

protected:
    void onAppear() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void renderSections();
    void openEditor();

    EnvironmentDetailModel *m_model;
    EnvironmentsManager &m_store;
    NotificationBus &m_bus;
    QPointer<NavigationStack> m_stack;
    QPointer<QWidget> m_editor;
    bool m_compact = false;
    QLabel *m_name;
    QLabel *m_description;
    ReadStateView *m_detailsRead;
    QLabel *m_storage;
    BusyIndicator *m_storageSpinner;
    TextButton *m_storageRetry;
    StorageProgressBar *m_bar;
    ToggleSwitch *m_internet;
    QWidget *m_sectionsHost;
    QVBoxLayout *m_sectionsLayout;
    AgentEnvironment m_renderedSections;
    bool m_sectionsRendered = false;
};

} // namespace brevanto
