/*
 * Loads one file, shows it in the viewer its extension calls for, and offers to save it or attach
 * it to a new task. Members such as `m_fileData`, `m_loadError`, `m_reading` and `m_viewer` hold
 * the state; `refresh` turns them into the page shown and starts the background read of pictures
 * and longer markdown. Work that waits can outlast the widget, so each coroutine holds a
 * `QPointer` to it and checks that before touching members again. Saving goes through a private
 * copy, which is written or downloaded first, then offered and copied to the chosen place.
 */
#include "UnifiedFilePreviewView.h"

#include "FilePreview.h"
#include "FileScreenParts.h"
#include "HTMLPreviewView.h"
#include "PDFPreviewView.h"
#include "QuickLookPreviewView.h"
#include "TextFileView.h"
#include "TempCopy.h"
#include "ZoomableImageView.h"

#include "app/state/AppState.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/FileWriter.h"
#include "platform/Text.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/OneLineLabel.h"
#include "rendering/DocumentScrollView.h"
#include "rendering/EnhancedMarkdownText.h"
#include "service/FilesManager.h"
#include "service/ServiceStore.h"
#include "platform/ui/StepStack.h"

#include <QCoroFuture>
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>
#include <QVBoxLayout>

namespace brevanto {

namespace {

// Empty unless a chooser was set; `offerCopy` then uses the export picker.
std::function<void(QWidget *, const QString &, const QString &)> &saveChooser()
{
    static std::function<void(QWidget *, const QString &, const QString &)> chooser;
    return chooser;
}

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text);
    // QLabel by default guesses whether its text is markup; text with tags in it must show as it
    // stands.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(StyleSheet::css(color)));
    return label;
}

} // namespace

void UnifiedFilePreviewView::setSaveLocationChooser(
    std::function<void(QWidget *, const QString &, const QString &)> chooser)
{
    saveChooser() = std::move(chooser);
}

UnifiedFilePreviewView::UnifiedFilePreviewView(FilePreviewSource source, AppState &appState, FilesManager &files,
                                               std::function<void()> dismiss, QWidget *parent)
    : Screen(parent)
    , m_source(std::move(source))
    , m_appState(appState)
    , m_files(files)
    , m_dismiss(std::move(dismiss))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 8, 12, 8);
    auto *close = new QToolButton(bar);
    close->setIcon(Icons::icon(QStringLiteral("xmark"), AppTheme::textSecondary(), 14));
    close->setAutoRaise(true);
    close->setToolTip(L("preview_close"));
    close->setAccessibleName(L("preview_close"));
    close->setAccessibleDescription(L("preview_close_hint"));
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    barLayout->addWidget(close);
    barLayout->addStretch(1);
    // The file's name in the room between the bar's buttons: its start, "…" and its end.
    auto *title = new OneLineLabel(bar);
    title->setObjectName(QStringLiteral("previewTitle"));
    title->setFont(Fonts::system(15, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(StyleSheet::css(AppTheme::textPrimary())));
    title->setKeepsEnd(true);
    title->setToolTipWhenCut(true);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    title->setText(m_source.previewFileName());
    barLayout->addWidget(title);
    barLayout->addStretch(1);
    m_transferText = plainLabel(QString(), Fonts::system(12), AppTheme::textSecondary());
    barLayout->addWidget(m_transferText);
    m_downloadSpinner = new BusyIndicator(bar, 16);
    m_downloadSpinner->setColor(AppTheme::accent());
    m_downloadSpinner->setAccessibleName(L("preview_downloading"));
    barLayout->addWidget(m_downloadSpinner);
    auto *menuButton = new MenuButton(bar);
    menuButton->setIcon(Icons::icon(QStringLiteral("ellipsis"), Qt::white, 18));
    menuButton->setAutoRaise(true);
    menuButton->setAccessibleName(L("preview_file_actions"));
    auto *menu = new QMenu(menuButton);
    menu->addAction(Icons::icon(QStringLiteral("arrow.down.circle"), Qt::white, 16), L("preview_download"), this,
                    [this] { download(); });
    menu->addAction(Icons::icon(QStringLiteral("paperclip"), Qt::white, 16), L("preview_attach_to_task"), this,
                    [this] { attachToTask(); });
    menuButton->setPopupMenu(menu);
    m_menuButton = menuButton;
    barLayout->addWidget(menuButton);
    layout->addWidget(bar);

    m_stack = new StepStack(this);
    layout->addWidget(m_stack, 1);
    m_loadingView = new QWidget;
    {
        auto *column = new QVBoxLayout(m_loadingView);
        column->addStretch(1);
        auto *spinner = new BusyIndicator(m_loadingView, 24);
        spinner->setColor(AppTheme::accent());
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addWidget(plainLabel(L("preview_loading"), Fonts::system(14), AppTheme::textSecondary()), 0,
                          Qt::AlignHCenter);
        column->addStretch(1);
    }
    // `m_errorText` receives the card's text label, empty for now; `refresh` fills it from
    // `m_loadError`.
    m_errorView = fileScreenParts::stateView(QStringLiteral("exclamationmark.triangle"), 48, AppTheme::warning(),
                                             L("preview_failed"), 16, QString(), L("preview_download_instead"),
                                             [this] { download(); }, &m_errorText);
    m_unavailableView = fileScreenParts::stateView(QStringLiteral("doc"), 48, AppTheme::textTertiary(),
                                                   L("preview_not_available"), 16, L("preview_download_to_view"),
                                                   L("preview_download"), [this] { download(); });
    m_stack->addWidget(m_loadingView);
    m_stack->addWidget(m_errorView);
    m_stack->addWidget(m_unavailableView);
    // Comes last, as it uses the labels, the stack and the three state views built above. Loading
    // itself waits for `onAppear`.
    refresh();
}

UnifiedFilePreviewView::~UnifiedFilePreviewView()
{
    // The background reads were given the flag, not the widget, so it can still tell them to stop
    // once the widget is gone.
    m_stopReading->store(true);
}

// A source with no bytes in hand and no environment or path leaves neither error nor data, so it
// ends at `unavailable`. `viewer` says only that the bytes are there: their view may still be in
// the making.
UnifiedFilePreviewView::Content UnifiedFilePreviewView::content() const
{
    if (m_isLoading)
        return Content::loading;
    if (m_loadError)
        return Content::error;
    if (m_fileData)
        return Content::viewer;
    return Content::unavailable;
}

// A markdown file's start may be on screen while this is still true. An HTML page prepares itself,
// so it is asked directly.
bool UnifiedFilePreviewView::isReading() const
{
    const auto *page = qobject_cast<const HTMLPreviewView *>(m_viewer);
    return m_reading || (page && page->isPreparing());
}

void UnifiedFilePreviewView::onAppear()
{
    // A second appearance must not load the file again or take the keyboard back.
    if (m_started)
        return;
    m_started = true;
    // The preview holds the keyboard itself, not its close button or its menu: the file's keys
    // scroll it once it shows.
    setFocus(Qt::OtherFocusReason);
    loadFileData();
}

// Tries the viewer first, then its descendants, and takes the first that accepts focus by both
// click and Tab. Buttons and line edits are passed over, since they would use the keys for
// themselves. The viewer must already be the stack's current page, so `refresh` asks only after
// `setCurrentWidget`.
QWidget *UnifiedFilePreviewView::viewerKeys() const
{
    if (!m_viewer || m_stack->currentWidget() != m_viewer)
        return nullptr;
    QList<QWidget *> parts{m_viewer};
    parts += m_viewer->findChildren<QWidget *>();
    // The whole mask is compared because `Qt::TabFocus` alone shares a bit with `Qt::StrongFocus`
    // and must not pass. Visibility is asked relative to the stack, so the answer holds even
    // before the window is on screen.
    for (QWidget *part : std::as_const(parts))
        if ((part->focusPolicy() & Qt::StrongFocus) == Qt::StrongFocus && part->isVisibleTo(m_stack)
            && !qobject_cast<QAbstractButton *>(part) && !qobject_cast<QLineEdit *>(part))
            return part;
    return nullptr;
}

QCoro::Task<> UnifiedFilePreviewView::loadFileData()
{
    // Bytes in hand need no wait, so the load is over before the call returns.
    if (const std::optional<QByteArray> bytes = m_source.bytesInHand()) {
        m_fileData = *bytes;
        m_isLoading = false;
        refresh();
        co_return;
    }
    const std::optional<QString> environment = m_source.environmentId();
    const std::optional<QString> path = m_source.previewFilePath();
    if (!environment || !path) {
        m_isLoading = false;
        refresh();
        co_return;
    }
    QPointer<UnifiedFilePreviewView> self(this);
    try {
        // Taken into a local first: `m_fileData` may be gone with the widget by the time the bytes
        // arrive.
        QByteArray bytes = co_await m_files.downloadFile(*environment, *path, this);
        if (!self)
            co_return;
        m_fileData = std::move(bytes);
    } catch (...) {
        if (!self)
            co_return;
        m_loadError = describe(std::current_exception());
    }
    m_isLoading = false;
    refresh();
}

namespace {

// What of a long markdown file shows at once: its lines within the first this many bytes.
constexpr qsizetype documentStartBytes = 64 * 1024;
// A document of more blocks than this is placed at the view's width away from the main thread too.
constexpr qsizetype blocksPlacedHere = 20000;

// The file's text; a document that is no UTF-8 is empty.
QString documentText(QByteArrayView bytes)
{
    return TextFileView::utf8(bytes).value_or(QString());
}

// Whether the byte starts a character's UTF-8 sequence (is no continuation of one).
bool startsSequence(char byte)
{
    // A continuation byte has the top bits 10. In `é`, C3 A9, C3 & C0 gives C0 and starts the
    // character, while A9 & C0 gives 80 and does not.
    return (uchar(byte) & 0xc0) != 0x80;
}

} // namespace

// Gives the text to show first, or nothing when the file is at most 128 KiB, when the part taken
// is not UTF-8, or when no cut leaves anything to show. Three cuts are tried in turn: at a line
// end, at a space, between characters.
std::optional<QString> UnifiedFilePreviewView::documentStart(QByteArrayView bytes)
{
    if (bytes.size() <= 2 * documentStartBytes)
        return std::nullopt;
    // Its lines, whole: cut at a line end, which is never inside a character, so that the start's
    // blocks are the whole's first blocks.
    const qsizetype lineEnd = bytes.first(documentStartBytes + 1).lastIndexOf('\n');
    // One byte more than the start was searched, so a first line of exactly 65536 bytes still
    // counts as whole. The line feed itself is left out; one at index 0 is of no use, as nothing
    // stands before it.
    if (lineEnd > 0)
        return TextFileView::utf8(bytes.first(lineEnd));
    qsizetype cut = documentStartBytes;
    // If a three-byte character begins at 65535, byte 65536 is its second; stepping back once
    // leaves that character out.
    while (cut > 0 && !startsSequence(bytes.at(cut)))
        --cut;
    std::optional<QString> start = TextFileView::utf8(bytes.first(cut));
    if (!start || start->isEmpty())
        return std::nullopt;
    // One long line: its words up to the last space in the later half of the start...
    const qsizetype space = start->lastIndexOf(u' ');
    // In a start of 65536 characters a space at 60000 is used and the text ends there; one at
    // 20000 is not, as more than half of the start would be lost.
    if (space > start->size() / 2) {
        start->truncate(space);
        return start;
    }
    // ...or its characters as a reader sees them, the one the cut falls in left out.
    qsizetype followingEnd = std::min(bytes.size(), cut + 256);
    // The context must end between characters too, or it would not decode. The byte at `cut`
    // begins a sequence, so this does not step back past it and the length below cannot be
    // negative.
    while (followingEnd < bytes.size() && !startsSequence(bytes.at(followingEnd)))
        --followingEnd;
    // What follows the cut joins in so that a character of several code points, such as a letter
    // and its combining accent, can be seen whole. Context that does not decode counts as none.
    const QString around = *start + TextFileView::utf8(bytes.sliced(cut, followingEnd - cut)).value_or(QString());
    const qsizetype end = text::characterStartAt(around, start->size());
    if (end <= 0)
        return std::nullopt;
    start->truncate(end);
    return start;
}

// Called by `refresh` for the viewers that are made in one step on the main thread. For a kind
// without a viewer, the nullptr leads `refresh` to the unavailable view.
QWidget *UnifiedFilePreviewView::makeViewer(const QByteArray &data)
{
    using Viewer = FilePreviewSource::Viewer;
    switch (FilePreviewSource::viewerFor(m_source.previewExtension())) {
    case Viewer::image:
        // Read in the background (`readPicture`).
        return nullptr;
    case Viewer::pdf:
        return new PDFPreviewView(data, [this] { download(); });
    case Viewer::quickLook:
        // Starts writing a copy of the file to disk as soon as it is built, before the person asks
        // to open it.
        return new QuickLookPreviewView(data, m_source.previewFileName());
    case Viewer::html:
        return new HTMLPreviewView(data, m_source.environmentId(), m_source.previewBasePath(), m_files,
                                   [this] { download(); });
    case Viewer::markdown:
        // The document view, given where the file lives, so its pictures load from beside it; laid
        // out as far as it shows. A longer file is read in the background (`readDocument`).
        return new DocumentScrollView(
            new EnhancedMarkdownText(documentText(data), m_source.environmentId(), m_source.previewBasePath()));
    case Viewer::text:
        // Shown as it is: never read as markup.
        return new TextFileView(data);
    case Viewer::unavailable:
        break;
    }
    return nullptr;
}

// `data` is taken by value, since the coroutine runs on after its caller and `m_fileData` may go
// with the widget. `refresh` sends files over 64 KiB here, but only one over 128 KiB also shows
// its start: a 100 KiB file keeps the loading view until it is ready, while a 300 KiB file can
// show up to about its first 64 KiB before that.
QCoro::Task<> UnifiedFilePreviewView::readDocument(QByteArray data)
{
    QPointer<UnifiedFilePreviewView> self(this);
    const std::shared_ptr<const EnhancedMarkdownText::Measures> measures = EnhancedMarkdownText::measures();
    const PictureReader::StopFlag stop = m_stopReading;
    // Relaxed order is enough: the flag guards no other data, it only carries the wish to stop.
    const auto stopped = [stop] { return stop->load(std::memory_order_relaxed); };
    // The whole is read on a worker; a long file's start on another, and shown while the whole is
    // read (see documentStart). Each future is a statement of its own (see readPicture).
    // The whole is read from the file's bytes a piece at a time and keeps them, not its blocks.
    QFuture<std::shared_ptr<EnhancedMarkdownText::Prepared>> whole = QtConcurrent::run([data, measures, stopped] {
        return EnhancedMarkdownText::prepareFile(data, *measures, stopped);
    });
    if (data.size() > 2 * documentStartBytes) {
        QFuture<std::shared_ptr<EnhancedMarkdownText::Prepared>> start = QtConcurrent::run([data, measures, stopped] {
            const std::optional<QString> text = documentStart(data);
            return text ? EnhancedMarkdownText::prepare(*text, *measures, stopped) : nullptr;
        });
        std::shared_ptr<EnhancedMarkdownText::Prepared> shown = co_await start;
        if (!self)
            co_return;
        // If the whole is ready already, the start is skipped, as it would be replaced at once.
        // `m_reading` stays true here, so `isReading` goes on saying that more will come.
        if (shown && !whole.isFinished())
            showViewer(new DocumentScrollView(new EnhancedMarkdownText(std::move(shown), m_source.environmentId(),
                                                                       m_source.previewBasePath())));
    }
    std::shared_ptr<EnhancedMarkdownText::Prepared> prepared = co_await whole;
    if (!self || !prepared)
        co_return;
    // Null when no start was shown; there is then no width on screen to place the blocks at.
    auto *scroll = qobject_cast<DocumentScrollView *>(m_viewer);
    if (scroll && prepared->blockCount() > blocksPlacedHere) {
        // Placed at the width the start shows at, on a worker too; again if the window was resized
        // meanwhile.
        for (;;) {
            // Asked anew each round. If it was 800 when the round began and is 900 after the wait,
            // the blocks are placed again for 900.
            const int width = scroll->documentWidth();
            const QMargins margins(DocumentScrollView::margin, DocumentScrollView::margin, DocumentScrollView::margin,
                                   DocumentScrollView::margin);
            QFuture<void> placing = QtConcurrent::run([prepared, width, margins] {
                EnhancedMarkdownText::placeAt(*prepared, width, margins);
            });
            co_await placing;
            if (!self)
                co_return;
            if (scroll->documentWidth() == width)
                break;
        }
    }
    auto *document =
        new EnhancedMarkdownText(std::move(prepared), m_source.environmentId(), m_source.previewBasePath());
    // Cleared before the document is shown, as `showViewer` calls `refresh`, which emits
    // `contentChanged`: listeners then find the read over.
    m_reading = false;
    if (scroll)
        scroll->replaceDocument(document);
    else
        showViewer(new DocumentScrollView(document));
    // The swap inside the standing scroll view does not go through `refresh`, which otherwise
    // sends this signal.
    Q_EMIT contentChanged();
}

void UnifiedFilePreviewView::showViewer(QWidget *viewer)
{
    // Set before `refresh`, which would otherwise find no viewer and could start making one again.
    m_viewer = viewer;
    m_stack->addWidget(m_viewer);
    refresh();
}

QCoro::Task<> UnifiedFilePreviewView::readPicture(QByteArray data)
{
    QPointer<UnifiedFilePreviewView> self(this);
    // Read at the size the window can show, so a photo of tens of megapixels opens in a fraction
    // of the time its full size takes.
    QFuture<ReadPicture> reading = ZoomableImageView::readScreenCopy(data, screen(), m_stopReading);
    const ReadPicture picture = co_await reading;
    // A preview closed meanwhile takes nothing of it.
    if (!self)
        co_return;
    m_reading = false;
    if (picture.outcome == ReadPicture::Outcome::shown) {
        showViewer(new ZoomableImageView(std::move(data), picture, this));
    } else {
        // Bytes this viewer cannot read may still open elsewhere: offered like every other
        // failed preview, with why (a picture too large says how large).
        // (a drawing refused before its size was read, for the text it inflates to, says so).
        const QString why = picture.outcome != ReadPicture::Outcome::tooLarge ? L("preview_unable_to_decode_image")
            : picture.pictureSize.isValid()
            ? L("preview_picture_too_large", {QVariant::fromValue(qint64(picture.pictureSize.width())),
                                              QVariant::fromValue(qint64(picture.pictureSize.height()))})
            : L("preview_drawing_too_large");
        // The failure card is shown as the viewer, not through `m_loadError`: the bytes did load,
        // and with `m_viewer` set `refresh` does not try to read them again.
        showViewer(fileScreenParts::stateView(QStringLiteral("exclamationmark.triangle"), 48, AppTheme::warning(),
                                              L("preview_failed"), 16, why, L("preview_download_instead"),
                                              [this] { download(); }));
    }
}

// Brings the window in line with the members, so it is called after they change. It also makes the
// viewer, or starts its background read, the first time the bytes are there.
void UnifiedFilePreviewView::refresh()
{
    // The spinner takes the menu's place while a file is fetched or saved, so the menu cannot
    // start a second save meanwhile.
    m_downloadSpinner->setVisible(m_isDownloading || m_isSaving);
    m_menuButton->setVisible(!m_isDownloading && !m_isSaving);
    m_transferText->setText(transferText());
    m_transferText->setVisible(!m_transferText->text().isEmpty());
    switch (content()) {
    case Content::loading:
        m_stack->setCurrentWidget(m_loadingView);
        break;
    case Content::error:
        m_errorText->setText(*m_loadError);
        m_stack->setCurrentWidget(m_errorView);
        break;
    case Content::viewer:
        // Once a viewer stands or is being read, later calls leave it alone; without this test
        // each change of the spinner would build it anew.
        if (!m_viewer && !m_reading) {
            const FilePreviewSource::Viewer kind = FilePreviewSource::viewerFor(m_source.previewExtension());
            if (kind == FilePreviewSource::Viewer::image) {
                // Set before the call: the coroutine runs at once up to its first wait and clears
                // the flag itself when it ends, so setting it afterwards could undo that.
                m_reading = true;
                readPicture(*m_fileData);
            } else if (kind == FilePreviewSource::Viewer::markdown && m_fileData->size() > documentStartBytes) {
                m_reading = true;
                readDocument(*m_fileData);
            } else {
                m_viewer = makeViewer(*m_fileData);
                if (m_viewer)
                    m_stack->addWidget(m_viewer);
            }
        }
        // A picture or a document is read away from the main thread; the window answers, and the
        // preview closes, meanwhile.
        m_stack->setCurrentWidget(m_viewer ? m_viewer : m_reading ? m_loadingView : m_unavailableView);
        break;
    case Content::unavailable:
        m_stack->setCurrentWidget(m_unavailableView);
        break;
    }
    // The file came while the preview held the keyboard: its view takes it, so the keys scroll it.
    if (QWidget *keys = viewerKeys(); keys && hasFocus())
        keys->setFocus(Qt::OtherFocusReason);
    Q_EMIT contentChanged();
}

// With the bytes here, the private copy is written from memory. Otherwise the file is fetched into
// that copy directly, and `m_fileData` stays empty.
void UnifiedFilePreviewView::download()
{
    if (m_fileData)
        saveAndShare(*m_fileData);
    else
        downloadAndShare();
}

QString UnifiedFilePreviewView::transferText() const
{
    return m_transfer.isRunning() ? m_transfer.text() : QString();
}

std::function<void(qint64, qint64)> UnifiedFilePreviewView::counting(int transfer)
{
    // The callback may be called after the preview has closed, hence the `QPointer`. `update` is
    // true only when the figure changes: for a file of 300,000,000 bytes that is every 300,000,
    // and reports in between leave the label alone.
    return [self = QPointer<UnifiedFilePreviewView>(this), transfer](qint64 done, qint64 total) {
        if (self && self->m_transfer.update(transfer, done, total))
            self->m_transferText->setText(self->transferText());
    };
}

QCoro::Task<> UnifiedFilePreviewView::saveAndShare(QByteArray data)
{
    QPointer<UnifiedFilePreviewView> self(this);
    const QString copy = TempCopy::reserve(QStringLiteral("share"), m_source.previewFileName());
    m_isDownloading = true;
    refresh();
    // The error is carried out of the handler so that the copy and the flags are settled on one
    // path, whether the write worked or not.
    std::exception_ptr failure;
    try {
        co_await FileWriter::writeWhole(copy, FileWriter::Reader::application, std::move(data));
    } catch (...) {
        failure = std::current_exception();
    }
    // Done before the return below: the copy must go even when no preview is left to offer it.
    if (failure || !self)
        TempCopy::remove(copy);
    if (!self)
        co_return;
    m_isDownloading = false;
    refresh();
    if (failure) {
        const QString why = describe(failure);
        Console::line(QStringLiteral("Failed to save file: ") + why);
        fileScreenParts::showError(this, L("failed_to_download_error", {why}));
        co_return;
    }
    offerCopy(copy);
}

void UnifiedFilePreviewView::offerCopy(const QString &copyPath)
{
    // On this desktop, sharing a file is saving a copy where the person chooses.
    if (saveChooser()) {
        // The chooser stands in for the picker and for the `saveCopy` that follows it; it is
        // handed the copy's path, and nothing more happens here.
        saveChooser()(this, copyPath, m_source.previewFileName());
        return;
    }
    fileScreenParts::presentExportPicker(this, copyPath, m_source.previewFileName(),
                                         [self = QPointer<UnifiedFilePreviewView>(this), copyPath](const QString &target) {
                                             // The picker may answer after the preview is gone.
                                             // Nobody is then left to save the copy, so it is
                                             // removed here.
                                             if (self)
                                                 self->saveCopy(copyPath, target);
                                             else
                                                 TempCopy::remove(copyPath);
                                         });
}

// Both paths are taken by value, as the picker's strings may be gone after the first wait.
QCoro::Task<> UnifiedFilePreviewView::saveCopy(QString copyPath, QString target)
{
    QPointer<UnifiedFilePreviewView> self(this);
    m_isSaving = true;
    const int transfer = m_transfer.begin();
    refresh();
    std::exception_ptr failure;
    try {
        co_await FileWriter::copy(copyPath, target, FileWriter::Reader::person, counting(transfer));
    } catch (...) {
        failure = std::current_exception();
    }
    // Saved or not, the private copy has served.
    TempCopy::remove(copyPath);
    // Logged even when no preview is left to show the alert.
    if (failure)
        Console::line(QStringLiteral("Failed to save file: ") + target + QStringLiteral(": ") + describe(failure));
    if (!self)
        co_return;
    // Ended before `refresh`, so that `transferText` is empty again when the label is set.
    m_transfer.end(transfer);
    m_isSaving = false;
    refresh();
    if (failure)
        fileScreenParts::showError(this, L("failed_to_save_file_error", {describe(failure)}));
}

QCoro::Task<> UnifiedFilePreviewView::downloadAndShare()
{
    m_isDownloading = true;
    const int transfer = m_transfer.begin();
    refresh();
    const std::optional<QString> environment = m_source.environmentId();
    const std::optional<QString> path = m_source.previewFilePath();
    QPointer<UnifiedFilePreviewView> self(this);
    // Without an environment or a path nothing is fetched, yet the transfer and the flag set above
    // still have to be cleared at the end.
    if (environment && path) {
        const QString copy = TempCopy::reserve(QStringLiteral("share"), m_source.previewFileName());
        try {
            co_await m_files.downloadToFile(*environment, *path, copy, FileWriter::Reader::application,
                                            counting(transfer), this);
            if (!self) {
                TempCopy::remove(copy);
                co_return;
            }
            offerCopy(copy);
        } catch (...) {
            // Needs no member, so it comes before the check of `self` and runs for a closed
            // preview too.
            TempCopy::remove(copy);
            const QString why = describe(std::current_exception());
            Console::line(QStringLiteral("Failed to download file: ") + why);
            if (!self)
                co_return;
            // Said on the preview, where Download was chosen.
            fileScreenParts::showError(this, L("failed_to_download_error", {why}));
        }
    }
    m_transfer.end(transfer);
    m_isDownloading = false;
    refresh();
}

void UnifiedFilePreviewView::attachToTask()
{
    if (m_fileData)
        attachToTask(*m_fileData);
    else
        loadThenAttach();
}

// If the load fails, `m_fileData` stays empty, nothing is attached and the error view says why. A
// preview closed during the load attaches nothing either.
QCoro::Task<> UnifiedFilePreviewView::loadThenAttach()
{
    QPointer<UnifiedFilePreviewView> self(this);
    co_await loadFileData();
    if (self && m_fileData)
        attachToTask(*m_fileData);
}

void UnifiedFilePreviewView::attachToTask(const QByteArray &data)
{
    const QString extension = m_source.previewExtension();
    PendingAttachment attachment;
    attachment.name = m_source.previewFileName();
    attachment.data = data;
    // The extension alone decides, not the bytes: `pdf` and the office ones become documents, and
    // one found in neither set a plain file.
    if (FilePreviewSource::imageExtensions().contains(extension))
        attachment.type = PendingAttachment::AttachmentType::image;
    else if (extension == QLatin1String("pdf") || FilePreviewSource::officeExtensions().contains(extension))
        attachment.type = PendingAttachment::AttachmentType::document;
    else
        attachment.type = PendingAttachment::AttachmentType::file;
    attachment.workspacePath = m_source.previewFilePath();
    attachment.environmentId = m_source.environmentId();
    // The attachment is in place before the flag asks for the new task, so whatever reacts to the
    // flag finds it.
    m_appState.setPendingAttachments({attachment});
    m_appState.setShouldNavigateToNewTask(true);
    // Comes last, as closing may end this preview, and `data` may refer to its `m_fileData`.
    if (m_dismiss)
        m_dismiss();
}

// `appState` is held by reference for as long as the presenter stays set, so it must live at least
// that long.
void installFilePreview(AppState &appState)
{
    FilePreview::setPresenter([&appState](const FilePreviewSource &source, QWidget *from) {
        // The screen that shows the file opens its preview, so the preview goes with that screen.
        auto *sheet = new Sheet(from ? Screen::containing(from) : nullptr, Sheet::Height::Cover);
        // The close callback sits inside the sheet's own content and may be called late, so it
        // holds a guarded pointer: once the sheet is gone, the call does nothing.
        QPointer<Sheet> guard(sheet);
        sheet->setContent(new UnifiedFilePreviewView(source, appState, FilesManager::shared(), [guard] {
            if (guard)
                guard->dismiss();
        }));
        // Deleted later, not at once: the preview asks for the dismissal from within its own
        // methods, and those must return first.
        QObject::connect(sheet, &Sheet::dismissed, sheet, &QObject::deleteLater);
        sheet->present();
    });
}

} // namespace brevanto
