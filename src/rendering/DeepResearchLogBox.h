#pragma once

#include "rendering/AttributedText.h"
#include "rendering/ClickableRow.h"
#include "rendering/DeepResearchOutput.h"
#include "threads/WorkLogEntry.h"

#include <QUrl>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace brevanto {

class BusyIndicator;
class FlowLayout;
class FoldingBox;
class IconView;
class StyledTextView;
class TextButton;

// One thought of a research step: its phase symbol and its text with bold words; every thought
// but the last is joined to the next one by a thin line.
class DeepResearchThoughtRow : public QWidget {
    Q_OBJECT
public:
    DeepResearchThoughtRow(const QString &thought, bool isLast, QWidget *parent = nullptr);

    const QString &thought() const { return m_thought; }
    bool isLast() const { return m_isLast; }

    // "strategy" wins over "focus"; anything else is an idea.
    static QString phaseIcon(const QString &thought);
    // The trimmed thought with "**word**" shown bold and without its asterisks.
    static AttributedText formattedThought(const QString &thought);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_thought;
    bool m_isLast;
};

// One source of a research step, as a small capsule link to it: a click, or Space or Return with
// the keyboard on it, opens it.
class DeepResearchSourcePill : public ClickableRow {
    Q_OBJECT
public:
    explicit DeepResearchSourcePill(const QString &source, QWidget *parent = nullptr);

    // The host without "www." for an address, the source as it stands otherwise.
    static QString displayText(const QString &source);
    // The address, or "about:blank" when the source is none.
    static QUrl destination(const QString &source);

    bool activate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_source;
};

// The work-log box of a deep-research step. Its header shows how the research stands; its card
// tells it as it happens: waiting, the error, the topic and thoughts, the sources, the report.
// The step's output is read incrementally, so a long streaming research stays cheap to redraw.
class DeepResearchLogBox : public QWidget {
    Q_OBJECT
public:
    explicit DeepResearchLogBox(const WorkLogEntry &log, QWidget *parent = nullptr);

    const WorkLogEntry &log() const { return m_log; }
    void setLog(const WorkLogEntry &log);

    const DeepResearchFacts &facts() const { return m_facts; }
    bool isCollapsed() const { return m_isCollapsed; }
    void toggleCollapsed();
    bool showAllThoughts() const { return m_showAllThoughts; }
    void toggleShowAllThoughts();

    // What is on screen, for tests and for the curious.
    QString statusIconName() const;
    bool showsProgress() const;
    std::optional<QString> elapsedChipText() const;
    std::optional<QString> sourcesBadgeText() const;
    bool showsWaitingMessage() const;
    bool showsErrorBox() const;
    bool showsCompletedMessage() const;
    std::optional<QString> topicText() const;
    std::optional<QString> moreButtonText() const;
    QStringList shownThoughts() const;
    std::optional<QString> sourcesHeading() const;
    QList<DeepResearchSourcePill *> sourcePills() const;
    std::optional<QString> reportPath() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void elideReport();
    void refreshThoughts();
    void refreshSources();

    WorkLogEntry m_log;
    DeepResearchOutputReader m_reader;
    DeepResearchFacts m_facts;
    bool m_isCollapsed = false;
    bool m_showAllThoughts = false;

    IconView *m_statusIcon = nullptr;
    BusyIndicator *m_progress = nullptr;
    QWidget *m_elapsedChip = nullptr;
    QLabel *m_elapsedText = nullptr;
    QWidget *m_sourcesBadge = nullptr;
    QLabel *m_sourcesBadgeText = nullptr;
    IconView *m_chevron = nullptr;
    FoldingBox *m_fold = nullptr;

    QWidget *m_waiting = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_thoughtsSection = nullptr;
    QLabel *m_topic = nullptr;
    TextButton *m_moreButton = nullptr;
    QVBoxLayout *m_thoughtRows = nullptr;
    QStringList m_shownThoughts;
    QWidget *m_completed = nullptr;
    QWidget *m_sourcesSection = nullptr;
    QLabel *m_sourcesHeading = nullptr;
    FlowLayout *m_sourceFlow = nullptr;
    QStringList m_shownSources;
    QWidget *m_reportRow = nullptr;
    QLabel *m_reportText = nullptr;
    QString m_reportFull;
};

} // namespace brevanto
