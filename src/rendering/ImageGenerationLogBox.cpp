/*
 * Draws one image-generation step with its description and picture, or a spinner or failure reason
 * where the picture would stand. The path is searched for in the log's text; coming on screen, a
 * changed path or Retry then starts loadImage() with a new ticket, and a download whose ticket is
 * no longer the latest is dropped. Downloaded bytes go to the picture view, whose readFinished
 * signal leads to their being kept for the full-window preview. refresh() sets what is visible
 * from the log, the picture's state and m_failure, so it has to run after a change to one of them.
 */
#include "ImageGenerationLogBox.h"

#include "BoxParts.h"
#include "StyledTextView.h"

#include "files/FilePreview.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/TextPattern.h"
#include "platform/Uuid.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/FewLinesText.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/RoundedPanel.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"
#include "service/FilesManager.h"
#include "threads/ThreadsManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace brevanto {

namespace {
// Given to both the picture and its placeholder, so that one replaces the other at the same size.
const QSize imageFrame(200, 150);

// The first match's group 1, without the words and quotes around it; nothing when the pattern does
// not match or the group took no part in the match.
std::optional<QString> firstPath(const TextPattern &pattern, const QString &text)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || match.capturedStart(1) < 0)
        return std::nullopt;
    return match.captured(1);
}
} // namespace

// Each pattern searches the whole text, so an absolute path on a later line wins over a relative
// one on an earlier line. The command is asked only when the output gave no path, and its option
// must be followed by white space: "-o out/cat.png" gives "out/cat.png", while
// "--output=out/cat.png" gives nothing. Dropping the 11 characters of "/workspace/" turns
// "/workspace/img/a.png" into "img/a.png"; other absolute paths keep their leading slash.
std::optional<QString> ImageGenerationLogBox::imagePath(const WorkLogEntry &log)
{
    static const TextPattern savedAbsolute(
        QStringLiteral(R"re((?:✓\s*)?Image saved to:\s*["']?(/[^\s"'\n]+\.(?:png|jpg|jpeg|gif|webp))["']?)re"),
        QRegularExpression::CaseInsensitiveOption);
    static const TextPattern savedAny(
        QStringLiteral(R"re((?:✓\s*)?Image saved to:\s*["']?([^\s"'\n]+\.(?:png|jpg|jpeg|gif|webp))["']?)re"),
        QRegularExpression::CaseInsensitiveOption);
    static const TextPattern outputOption(
        QStringLiteral(R"re((?:--output|-o)\s+["']?([^\s"']+\.(?:png|jpg|jpeg|gif|webp))["']?)re"),
        QRegularExpression::CaseInsensitiveOption);
    std::optional<QString> path;
    if (log.output) {
        path = firstPath(savedAbsolute, *log.output);
        if (!path)
            path = firstPath(savedAny, *log.output);
    }
    if (!path && log.command)
        path = firstPath(outputOption, *log.command);
    if (path && path->startsWith(QLatin1String("/workspace/")))
        *path = path->sliced(11);
    return path;
}

// Gives a path that imagePath() shortened its "/workspace/" back.
QString ImageGenerationLogBox::previewPath(const QString &imagePath)
{
    return imagePath.startsWith(u'/') ? imagePath : QStringLiteral("/workspace/") + imagePath;
}

ImageGenerationLogBox::ImageGenerationLogBox(const WorkLogEntry &log, QWidget *parent)
    : QWidget(parent)
    , m_log(log)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 8, 0, 8);
    header->setSpacing(8);
    auto *icon = new IconView(QStringLiteral("photo"), 12, SystemColors::white(), this);
    icon->setFixedWidth(16);
    icon->setAlignment(Qt::AlignCenter);
    header->addWidget(icon);
    header->addWidget(plainLabel(L("Image Generation"), Fonts::system(15, QFont::Medium), SystemColors::white(), this));
    header->addStretch(1);
    column->addLayout(header);

    m_description = new StyledTextView(this);
    m_description->setBaseFont(Fonts::system(13));
    m_description->setColor(SystemColors::gray());
    m_description->setMaximumLines(2);
    column->addWidget(m_description);

    m_imageArea = new QWidget(this);
    auto *area = new QVBoxLayout(m_imageArea);
    area->setContentsMargins(0, 4, 0, 0);
    m_picture = new PictureView(PictureView::Mode::fitBox, 8, m_imageArea);
    m_picture->setFrame(imageFrame);
    m_picture->setClickable(true);
    m_picture->setAccessibleDescription(L("Opens full screen preview"));
    connect(m_picture, &PictureView::clicked, this, &ImageGenerationLogBox::openPreview);
    connect(m_picture, &PictureView::readFinished, this, &ImageGenerationLogBox::readFinished);
    area->addWidget(m_picture, 0, Qt::AlignLeft);
    m_placeholder = new RoundedPanel(whiteAt(0.05), Qt::transparent, 8, m_imageArea);
    m_placeholder->setFixedSize(imageFrame);
    auto *placeholderRow = new QHBoxLayout(m_placeholder);
    // The spinner and the failure panel share the placeholder's row; refresh() shows one of them
    // at a time, by whether m_failure is set.
    m_spinner = new BusyIndicator(m_placeholder, 20);
    m_spinner->setColor(SystemColors::gray());
    placeholderRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    // A picture that could not be downloaded says why where it would stand, and reads again on
    // Retry: a spinner there would wait for nothing.
    m_notRead = new QWidget(m_placeholder);
    auto *notRead = new QVBoxLayout(m_notRead);
    notRead->setContentsMargins(12, 8, 12, 8);
    notRead->setSpacing(6);
    notRead->addStretch(1);
    notRead->addWidget(new IconView(QStringLiteral("exclamationmark.triangle"), 18, SystemColors::gray(), m_notRead), 0,
                       Qt::AlignHCenter);
    m_failureText = new FewLinesText(3, m_notRead);
    m_failureText->setFont(Fonts::system(12));
    m_failureText->setStyleSheet(QStringLiteral("color: %1;").arg(SystemColors::gray().name()));
    notRead->addWidget(m_failureText);
    auto *retry = new TextButton(L("generated_image_retry"), Fonts::system(13, QFont::Medium), AppTheme::accent(), m_notRead);
    // The path is read at the moment of the click, so Retry follows a log set since the failure.
    // The raised ticket makes a download still under way out of date.
    connect(retry, &QAbstractButton::clicked, this, [this] {
        if (m_path)
            loadImage(*m_path, ++m_ticket);
    });
    m_retry = retry;
    notRead->addWidget(retry, 0, Qt::AlignHCenter);
    notRead->addStretch(1);
    placeholderRow->addWidget(m_notRead);
    area->addWidget(m_placeholder, 0, Qt::AlignLeft);
    column->addWidget(m_imageArea);

    // Comes last because it touches the widgets made above. It also sets m_path, which showEvent()
    // needs to start the first download.
    refresh();
}

// The old path is copied first because refresh() overwrites m_path from the new log. A log with
// the same path keeps its picture and starts no download. While the box is not visible nothing is
// fetched here either; showEvent() does that when it appears.
void ImageGenerationLogBox::setLog(const WorkLogEntry &log)
{
    const std::optional<QString> before = m_path;
    m_log = log;
    refresh();
    if (m_path != before && isVisible()) {
        // The picture and bytes belong to the old path, so both go before the new download starts;
        // otherwise a click meanwhile would open the old bytes under the new path.
        m_imageData.reset();
        m_picture->setImage({});
        refresh();
        if (m_path)
            loadImage(*m_path, ++m_ticket);
    }
}

// Works only from the current members and starts no download, so it can be called at any point
// once the widgets exist.
void ImageGenerationLogBox::refresh()
{
    m_path = imagePath(m_log);
    const QString content = m_log.content;
    // A content that merely repeats the header's title is not shown a second time below it.
    const bool describe = !content.isEmpty() && content != QLatin1String("Image Generation");
    m_description->setVisible(describe);
    m_description->setText(content);
    m_imageArea->setVisible(m_path.has_value());
    // A picture the view reports it cannot show counts as one too: the view stays visible to say
    // so, and the placeholder with its spinner goes away.
    const bool image = m_picture->hasImage() || m_picture->cannotShow();
    m_picture->setVisible(image);
    m_placeholder->setVisible(!image);
    m_spinner->setVisible(!m_failure);
    m_notRead->setVisible(m_failure.has_value());
    m_failureText->setText(m_failure ? L("generated_image_failed %@", {*m_failure}) : QString());
}

// A failed fetch may leave an earlier picture on screen. The placeholder is hidden then, and the
// failure is not reported although m_failure is set.
QString ImageGenerationLogBox::failureText() const
{
    return m_failure && !m_placeholder->isHidden() ? *m_failure : QString();
}

QAbstractButton *ImageGenerationLogBox::retryButton() const
{
    return m_retry;
}

void ImageGenerationLogBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the box comes on screen the picture is fetched again, as a later step may have
    // written a new picture under the same name; the one on screen stays until the new one is
    // in. A window restored from the taskbar is not a new appearance.
    if (m_path && !event->spontaneous())
        loadImage(*m_path, ++m_ticket);
}

// isHidden() tells whether a widget itself was hidden, not whether it is on screen, so this
// answers from what refresh() set even while the box is not shown. The area is asked as well,
// because hiding it does not mark its children as hidden.
bool ImageGenerationLogBox::showsImage() const
{
    return !m_imageArea->isHidden() && !m_picture->isHidden();
}

bool ImageGenerationLogBox::showsPlaceholder() const
{
    return !m_imageArea->isHidden() && !m_placeholder->isHidden();
}

bool ImageGenerationLogBox::showsDescription() const
{
    return !m_description->isHidden();
}

// The path is taken by value because the coroutine goes on after its caller has returned and
// m_path may have changed. The caller raises m_ticket and passes the new value, which is how a
// resumed download finds out whether it is still the latest. Without a current thread or an
// environment it ends before touching the state.
QCoro::Task<> ImageGenerationLogBox::loadImage(QString path, quint64 ticket)
{
    QPointer<ImageGenerationLogBox> self(this);
    const std::optional<Thread> &thread = ThreadsManager::shared().currentThread();
    if (!thread || !thread->environmentId)
        co_return;
    // Copied before the wait, since the reference above is to the manager's own current thread,
    // which can change meanwhile.
    const QString environmentId = *thread->environmentId;
    QByteArray bytes;
    if (m_failure) {
        // Read again: the spinner turns while it is.
        m_failure.reset();
        refresh();
    }
    try {
        // The box may be destroyed during this wait, so after it, on success or failure, members
        // are touched only once `self` has been checked.
        bytes = co_await FilesManager::shared().downloadFile(environmentId, path, this);
    } catch (...) {
        const QString why = describe(std::current_exception());
        Console::line(QStringLiteral("Failed to load generated image: ") + why);
        // The order matters: `self` is tested before m_ticket is read. A failure of an outdated
        // download is logged but neither shown nor signalled.
        if (self && ticket == m_ticket) {
            m_failure = why;
            refresh();
            Q_EMIT loadFinished();
        }
        co_return;
    }
    // A download started for an earlier path of this step never lands on the newer one.
    if (!self || ticket != m_ticket)
        co_return;
    // Read away from the main thread; the picture on screen stays until the new one is read.
    m_readingBytes = bytes;
    // The bytes are stored before the reading starts, because readFinished() takes them from
    // m_readingBytes.
    m_picture->setImageData(bytes);
}

// Runs when the picture view has finished with the bytes loadImage() gave it. Only here do they
// become m_imageData, so until then a click opens the picture read before, if there is one.
// loadFinished is emitted after refresh(), so its receivers see the new state.
void ImageGenerationLogBox::readFinished()
{
    // A picture that cannot be read says so in its place and still opens in the preview.
    if (m_picture->hasImage() || m_picture->cannotShow())
        m_imageData = std::exchange(m_readingBytes, {});
    // Matters when the test above failed: the bytes are dropped and m_imageData stays as it was.
    // After the exchange they are already empty.
    m_readingBytes.clear();
    refresh();
    Q_EMIT loadFinished();
}

// Does nothing and returns false until a path is known and its bytes have been read. The preview
// is handed those bytes along with the path and the current thread's environment, which may be
// absent.
bool ImageGenerationLogBox::openPreview()
{
    if (!m_path || !m_imageData)
        return false;
    const std::optional<Thread> &thread = ThreadsManager::shared().currentThread();
    const std::optional<QString> environmentId = thread ? thread->environmentId : std::nullopt;
    const CreatedFile file{Uuid::make(), previewPath(*m_path), QStringLiteral("created")};
    FilePreview::open(FilePreviewSource::createdFile(file, environmentId, m_imageData), this);
    return true;
}

} // namespace brevanto
