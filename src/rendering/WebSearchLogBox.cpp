/*
 * Shows a web search as a foldable box and opens previews of its pictures. The constructor builds
 * the fixed widgets once; rebuild then parses the log's output and fills the image strip, the
 * summary and the source pills, and setLog runs it again when the text has changed. A click on a
 * thumbnail goes through loadPreviewImage to downloadPreview, where m_previewTicket decides
 * whether the finished download still counts. The loading marks on the thumbnails are derived from
 * m_selectedImage and m_isLoadingPreview.
 */
#include "WebSearchLogBox.h"

#include "BoxParts.h"
#include "StyledTextView.h"
#include "ClickableRow.h"
#include "WebSearchImageButton.h"
#include "WebSearchSourcePill.h"
#include "WebSearchSummaryText.h"

#include "files/FilePreview.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/WebImageLoader.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/FoldingBox.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/RoundedPanel.h"
#include "platform/ui/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

namespace {
constexpr int searchFoldMilliseconds = 200;
constexpr int shownImages = 2;
} // namespace

WebSearchLogBox::WebSearchLogBox(const WorkLogEntry &log, QWidget *parent)
    : QWidget(parent)
    , m_log(log)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new ClickableRow(this);
    header->setAccessibleName(L("Web Search"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 8, 0, 8);
    headerRow->setSpacing(8);
    auto *icon = new IconView(QStringLiteral("magnifyingglass"), 12, SystemColors::white(), header);
    icon->setFixedWidth(16);
    icon->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(icon);
    auto *title = plainLabel(L("Web Search"), Fonts::system(15, QFont::Medium), SystemColors::gray(), header);
    headerRow->addWidget(title);
    m_query = new StyledTextView(header);
    m_query->setSingleLine(true);
    m_query->setBaseFont(Fonts::system(15));
    m_query->setColor(AppTheme::textSecondary());
    // Has to follow setSingleLine, which sets a size policy of its own. Ignored keeps a long query
    // from widening the box: it gets the width left over and is cut to fit.
    m_query->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    headerRow->addSpacing(-2);
    headerRow->addWidget(m_query, 1);
    m_chevron = new IconView(QStringLiteral("chevron.down"), 10, SystemColors::gray(), header);
    headerRow->addWidget(m_chevron);
    connect(header, &ClickableRow::clicked, this, &WebSearchLogBox::toggleCollapsed);
    column->addWidget(header);

    auto *card = new RoundedPanel(whiteAt(0.03), whiteAt(0.1), 12);
    m_content = new QVBoxLayout(card);
    m_content->setContentsMargins(12, 12, 12, 12);
    m_content->setSpacing(12);

    m_placeholder = new RoundedPanel(whiteAt(0.05), whiteAt(0.1), 8, card);
    auto *placeholderRow = new QHBoxLayout(m_placeholder);
    placeholderRow->setContentsMargins(0, 0, 0, 0);
    placeholderRow->addWidget(centeredStatus({{QStringLiteral("globe"), {}, 24, SystemColors::gray()},
                                              {{}, L("Searching the web..."), 13, SystemColors::gray()}},
                                             m_placeholder));
    m_content->addWidget(m_placeholder);

    m_imageStrip = new QWidget(card);
    m_imageRow = new QHBoxLayout(m_imageStrip);
    m_imageRow->setContentsMargins(0, 0, 0, 0);
    m_imageRow->setSpacing(8);
    m_content->addWidget(m_imageStrip);

    m_summary = new WebSearchSummaryText(QString(), card);
    m_content->addWidget(m_summary);

    m_sources = new QWidget(card);
    m_sourceFlow = new FlowLayout(m_sources, 6);
    m_content->addWidget(m_sources);

    // The card was made without a parent and gets one from addWidget below. The top margin of 4
    // sits inside the folded widget, so it goes away together with the card.
    auto *padded = new QWidget;
    auto *paddedColumn = new QVBoxLayout(padded);
    paddedColumn->setContentsMargins(0, 4, 0, 0);
    paddedColumn->addWidget(card);
    m_fold = new FoldingBox(padded, Qt::Vertical, this);
    column->addWidget(m_fold);

    // Comes last because it writes to the query, placeholder, strip, summary and source widgets
    // made above.
    rebuild();
}

void WebSearchLogBox::setLog(const WorkLogEntry &log)
{
    // Compared before m_log is overwritten. The entry is stored either way, so log() stays
    // current, but only a change of output or content is worth a new parse.
    const bool sameText = log.output == m_log.output && log.content == m_log.content;
    m_log = log;
    if (!sameText)
        rebuild();
}

QString WebSearchLogBox::queryText() const
{
    return m_query->text();
}

QList<WebSearchImage> WebSearchLogBox::displayedImages() const
{
    return m_parsed.images.mid(0, shownImages);
}

QList<QWidget *> WebSearchLogBox::sourcePills() const
{
    // Read from the layout itself, so the list matches the pills on show, in their order.
    QList<QWidget *> out;
    for (int i = 0; i < m_sourceFlow->count(); ++i)
        out.append(m_sourceFlow->itemAt(i)->widget());
    return out;
}

void WebSearchLogBox::rebuild()
{
    const QString query = m_log.content.isEmpty() ? L("Web Search") : m_log.content;
    m_query->setText(L("\"%@\"", {query}));

    // An empty output counts like an absent one: the search is still running and the placeholder
    // stays.
    const bool hasOutput = m_log.output && !m_log.output->isEmpty();
    const ParsedWebSearchOutput parsed = hasOutput ? parseWebSearchOutput(m_log.output) : ParsedWebSearchOutput{};
    m_placeholder->setVisible(!hasOutput);

    // Sections are rebuilt only when what they show changed, so a thumbnail being loaded or a
    // pill's favicon survives more output arriving.
    const QList<WebSearchImage> images = parsed.images.mid(0, shownImages);
    // displayedImages still reads the previous parse here, as m_parsed is replaced only at the
    // end. The count catches buttons that do not match that parse.
    if (images != displayedImages() || m_imageButtons.size() != images.size()) {
        qDeleteAll(m_imageButtons);
        m_imageButtons.clear();
        for (const WebSearchImage &image : images) {
            auto *button = new WebSearchImageButton(image, m_imageStrip);
            // The image is captured by value, since the list it comes from ends with this call
            // while the button lives on.
            connect(button, &WebSearchImageButton::tapped, this, [this, image] { loadPreviewImage(image); });
            m_imageRow->addWidget(button, 1);
            m_imageButtons.append(button);
        }
        // New buttons start unmarked, so the mark of a preview still loading has to be put back.
        refreshLoadingMarks();
    }
    m_imageStrip->setVisible(!images.isEmpty());

    const QString summary = parsed.summary.value_or(QString());
    m_summary->setContent(summary);
    m_summary->setVisible(!summary.isEmpty());

    // Pills of results already shown stay (with their favicons); only the rest is redone.
    qsizetype kept = 0;
    // Counts the common beginning of the old and new results. With A, B, C shown and A, B, D, E
    // arriving, kept is 2: C goes, D and E are added. The cast holds because this method puts
    // nothing but source pills into the flow.
    while (kept < m_sourceFlow->count() && kept < parsed.results.size()
           && static_cast<WebSearchSourcePill *>(m_sourceFlow->itemAt(int(kept))->widget())->source()
                  == parsed.results.at(kept))
        ++kept;
    // Removal from the end leaves the positions of the kept pills alone. takeAt hands over the
    // layout item but does not delete its widget, so both are deleted here.
    while (m_sourceFlow->count() > kept) {
        QLayoutItem *item = m_sourceFlow->takeAt(m_sourceFlow->count() - 1);
        delete item->widget();
        delete item;
    }
    for (qsizetype i = kept; i < parsed.results.size(); ++i)
        m_sourceFlow->addWidget(new WebSearchSourcePill(parsed.results.at(i), m_sources));
    m_sources->setVisible(!parsed.results.isEmpty());
    // Stored last, because the comparison of images above needs the earlier parse.
    m_parsed = parsed;
}

void WebSearchLogBox::toggleCollapsed()
{
    m_isCollapsed = !m_isCollapsed;
    m_chevron->setSymbol(m_isCollapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"));
    m_fold->setOpen(!m_isCollapsed, Transition::easeInOut(searchFoldMilliseconds));
}

void WebSearchLogBox::refreshLoadingMarks()
{
    // Matched by address and not by button, so the mark finds its thumbnail again after the
    // buttons were rebuilt. Thumbnails with the same address are marked together.
    for (WebSearchImageButton *button : std::as_const(m_imageButtons))
        button->setLoadingPreview(m_isLoadingPreview && m_selectedImage && m_selectedImage->url == button->image().url);
}

void WebSearchLogBox::loadPreviewImage(const WebSearchImage &image)
{
    // Whatever an earlier tap showed goes at once: its bytes must never appear under this name.
    m_previewData.reset();
    m_selectedImage = image;
    m_isLoadingPreview = true;
    // Raising the ticket makes every download still under way outdated before the new one starts.
    const quint64 ticket = ++m_previewTicket;
    refreshLoadingMarks();
    downloadPreview(image, ticket);
}

QCoro::Task<> WebSearchLogBox::downloadPreview(WebSearchImage image, quint64 ticket)
{
    // Image and ticket are passed by value and so live in the coroutine; the box itself may be
    // gone after the wait, hence the guarded pointer.
    QPointer<WebSearchLogBox> self(this);
    const QUrl address(image.url, QUrl::StrictMode);
    QByteArray bytes;
    QString failure;
    // A bad address joins the path of a failed download. Nothing is awaited then, so
    // previewSettled is emitted before loadPreviewImage returns.
    if (!address.isValid() || address.isEmpty()) {
        failure = L("web_search_picture_no_address");
    } else {
        try {
            bytes = co_await WebImageLoader::shared().fetch(address);
        } catch (const std::exception &) {
            failure = describe(std::current_exception());
        }
    }
    // The pointer is tested first, as the ticket is a member of the box. If a second tap made the
    // ticket 2, download 1 ends here without touching the state or emitting previewSettled.
    if (!self || ticket != m_previewTicket)
        co_return;
    m_isLoadingPreview = false;
    if (!failure.isEmpty()) {
        m_selectedImage.reset();
        refreshLoadingMarks();
        // The picture was asked for: its box says why it does not open.
        AlertDialog::alert(this, L("web_search_picture_failed_title"), failure);
        Q_EMIT previewSettled();
        co_return;
    }
    m_previewData = bytes;
    refreshLoadingMarks();
    // The thumbnail carries the loading mark until the picture is here, so the preview opens on
    // the full picture and never on an empty screen.
    const QString extension = previewFileExtension(image, bytes);
    FilePreview::open(FilePreviewSource::directData(previewFileName(image, extension), bytes, extension), this);
    Q_EMIT previewSettled();
}

} // namespace brevanto
