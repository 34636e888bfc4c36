#pragma once

#include "rendering/WebSearchOutput.h"
#include "threads/WorkLogEntry.h"

#include "platform/ui/AnimatedValue.h"


#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace brevanto {

class FlowLayout;
class FoldingBox;
class IconView;
class StyledTextView;
class WebSearchImageButton;
class WebSearchSummaryText;

// The work-log box of a web search: the query in its header, then (unfolded) a placeholder
// until the tool answers, and after that up to two thumbnails, the summary and the sources.
// The output is parsed once per change of the step, not once per section.
class WebSearchLogBox : public QWidget {
    Q_OBJECT
public:
    explicit WebSearchLogBox(const WorkLogEntry &log, QWidget *parent = nullptr);

    const WorkLogEntry &log() const { return m_log; }
    // The same step with more output: the box keeps its folded state and its preview.
    void setLog(const WorkLogEntry &log);

    bool isCollapsed() const { return m_isCollapsed; }
    void toggleCollapsed();

    const ParsedWebSearchOutput &parsed() const { return m_parsed; }
    QList<WebSearchImage> displayedImages() const;
    QList<WebSearchImageButton *> imageButtons() const { return m_imageButtons; }
    QWidget *searchingPlaceholder() const { return m_placeholder; }
    WebSearchSummaryText *summaryView() const { return m_summary; }
    QList<QWidget *> sourcePills() const;
    QString queryText() const;

    // The preview of a thumbnail: starts its download, clears what an earlier tap showed, and
    // opens the file preview once the picture is in.
    void loadPreviewImage(const WebSearchImage &image);
    const std::optional<WebSearchImage> &selectedImageForPreview() const { return m_selectedImage; }
    const std::optional<QByteArray> &previewImageData() const { return m_previewData; }
    bool isLoadingPreviewImage() const { return m_isLoadingPreview; }

Q_SIGNALS:
    // The preview finished loading (or failed), for whoever waits on it.
    void previewSettled();

private:
    void rebuild();
    void refreshLoadingMarks();
    QCoro::Task<> downloadPreview(WebSearchImage image, quint64 ticket);

    WorkLogEntry m_log;
    ParsedWebSearchOutput m_parsed;
    bool m_isCollapsed = false;

    StyledTextView *m_query = nullptr;
    IconView *m_chevron = nullptr;
    FoldingBox *m_fold = nullptr;
    QVBoxLayout *m_content = nullptr;
    QWidget *m_placeholder = nullptr;
    QWidget *m_imageStrip = nullptr;
    QHBoxLayout *m_imageRow = nullptr;
    QList<WebSearchImageButton *> m_imageButtons;
    WebSearchSummaryText *m_summary = nullptr;
    QWidget *m_sources = nullptr;
    FlowLayout *m_sourceFlow = nullptr;

    std::optional<WebSearchImage> m_selectedImage;
    std::optional<QByteArray> m_previewData;
    bool m_isLoadingPreview = false;
    // Each tap takes a new ticket; a download applies only while its ticket is the latest.
    quint64 m_previewTicket = 0;
};

} // namespace brevanto
