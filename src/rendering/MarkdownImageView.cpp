/*
 * Draws one picture named in markdown: a spinner while it loads, then the picture or a placeholder
 * with text. The first paint, or an earlier load(), starts loadImage(), which picks a source by
 * the reference's prefix: bytes inside a data URL, a web fetch, or a workspace file found through
 * resolveImagePath(). Each source ends in finish(), which keeps the bytes and hands them to the
 * picture view. showOutcome() then ends the loading state, and heightForWidth() and place() follow
 * that state, so it must change before either is asked again.
 */
#include "MarkdownImageView.h"

#include "BoxParts.h"

#include "files/FilePreview.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/PathSegments.h"
#include "platform/UrlEncoding.h"
#include "platform/WebImageLoader.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/RoundedPanel.h"
#include "service/FilesManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace brevanto {

namespace {

constexpr int placeholderInset = 12;

// loadImage() tests these same prefixes itself before it resolves a path, so the two lists have to
// stay in step.
bool isWebOrData(const QString &reference)
{
    return reference.startsWith(QLatin1String("http://")) || reference.startsWith(QLatin1String("https://"))
        || reference.startsWith(QLatin1String("data:"));
}

QString lastComponent(const QString &reference)
{
    return reference.section(u'/', -1);
}

// A dot at position 0 does not count: "chart.png" gives "png", while ".png" and a name without a
// dot give an empty string.
QString imageExtensionOf(const QString &reference)
{
    const QString name = lastComponent(reference);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.sliced(dot + 1) : QString();
}

} // namespace

// Turns a reference into a path relative to the workspace root, or nothing when it must not be
// followed. Web and data references come back unchanged.
std::optional<QString> MarkdownImageView::resolveImagePath(const QString &reference,
                                                           const std::optional<QString> &basePath)
{
    if (isWebOrData(reference))
        return reference;
    // Documents name pictures beside them ("../img/chart.png" from "reports/q3/"): a climb is
    // followed inside the workspace, and only a path that climbs above its root is refused.
    std::vector<QStringView> folder;
    // Both walks below push into the one `folder`, whose views point into the caller's strings;
    // text is copied only when the segments are joined.
    const auto walk = [&folder](QStringView path) {
        return pathSegments::walk(path, folder, pathSegments::AboveRoot::refused);
    };
    // A leading slash means the workspace root, so the base path plays no part.
    if (reference.startsWith(u'/')) {
        if (!walk(QStringView(reference).sliced(1)))
            return std::nullopt;
    } else {
        QStringView base(basePath ? QStringView(*basePath) : QStringView());
        while (base.startsWith(u'/'))
            base = base.sliced(1);
        // The document's folder is named inside the workspace, with or without its "workspace/".
        if (base == u"workspace" || base.startsWith(u"workspace/"))
            base = base.sliced(std::min<qsizetype>(base.size(), 10));
        QStringView relative(reference);
        if (relative.startsWith(u"./"))
            relative = relative.sliced(2);
        // The base goes first so the reference can climb out of it: "reports/q3" leaves two
        // segments, then "../img/chart.png" drops "q3" and ends at "reports/img/chart.png".
        if (!walk(base) || !walk(relative))
            return std::nullopt;
    }
    // An absolute "/workspace/img/a.png" loses its first segment and becomes "img/a.png". A path
    // that is just "workspace" keeps it, as dropping it would leave nothing.
    const bool underWorkspace = folder.size() > 1 && folder.front() == u"workspace";
    const QString resolved = pathSegments::joined(folder, underWorkspace ? 1 : 0);
    // A percent-encoded dot segment is not followed: the service would read it as a climb.
    if (UrlEncoding::hasDotSegment(resolved))
        return std::nullopt;
    return resolved;
}

// Reads the bytes out of a data URL whose type begins with "image/"; any other type, or a missing
// comma, gives nothing.
std::optional<QByteArray> MarkdownImageView::imageDataFromDataUrl(const QString &reference)
{
    const qsizetype comma = reference.indexOf(u',');
    if (!reference.startsWith(QLatin1String("data:")) || comma < 0)
        return std::nullopt;
    // For "data:image/png;base64,..." the comma is at 21, so the header is the 16 characters
    // "image/png;base64" and the type is what stands before its first semicolon.
    const QStringView header = QStringView(reference).sliced(5, comma - 5);
    const QStringView mime = header.first(std::max<qsizetype>(0, header.indexOf(u';') < 0 ? header.size() : header.indexOf(u';')));
    if (!mime.trimmed().toString().toLower().startsWith(QLatin1String("image/")))
        return std::nullopt;
    const QByteArray payload = reference.sliced(comma + 1).toLatin1();
    if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        // One invalid character fails the whole decoding, so a damaged payload leads to the
        // placeholder and not to a partly decoded picture.
        const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    return QByteArray::fromPercentEncoding(payload);
}

MarkdownImageView::MarkdownImageView(const QString &imagePath, const QString &altText,
                                     const std::optional<QString> &environmentId,
                                     const std::optional<QString> &basePath, QWidget *parent)
    : QWidget(parent)
    , m_imagePath(imagePath)
    , m_altText(altText)
    , m_environmentId(environmentId)
    , m_basePath(basePath)
{
    // Layouts ask heightForWidth() only when the policy says so; otherwise they would go by the
    // height sizeHint() gives for a width of 400.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_spinner = new BusyIndicator(this, 20);
    m_spinner->setColor(AppTheme::accent());

    m_picture = new PictureView(PictureView::Mode::fitWidth, 8, this);
    m_picture->setClickable(true);
    m_picture->setAccessibleName(altText.isEmpty() ? L("Image") : altText);
    m_picture->setAccessibleDescription(L("Opens full screen preview"));
    m_picture->hide();
    connect(m_picture, &PictureView::clicked, this, &MarkdownImageView::openPreview);
    // Reading ends later than finish(), so this signal is what ends the loading state when there
    // are bytes.
    connect(m_picture, &PictureView::readFinished, this, [this] { showOutcome(true); });

    m_placeholder = new RoundedPanel(AppTheme::card(), Qt::transparent, 8, this);
    auto *row = new QHBoxLayout(m_placeholder);
    row->setContentsMargins(placeholderInset, placeholderInset, placeholderInset, placeholderInset);
    row->setSpacing(8);
    auto *icon = new IconView(QStringLiteral("photo"), 14, AppTheme::textTertiary(), m_placeholder);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    m_placeholderText = plainLabel(altText.isEmpty() ? L("Image not found: %@", {imagePath}) : altText,
                                   Fonts::system(14), AppTheme::textSecondary(), m_placeholder);
    m_placeholderText->setWordWrap(true);
    row->addWidget(m_placeholderText, 1, Qt::AlignVCenter);
    m_placeholder->hide();
}

bool MarkdownImageView::showsImage() const
{
    return !m_isLoading && m_picture->hasImage();
}

// Asks isHidden(), not isVisible(), so the answer holds even while a parent is not on screen. For
// a picture with no image but cannotShow() true, both this and showsImage() are false.
bool MarkdownImageView::showsPlaceholder() const
{
    return !m_isLoading && m_picture->isHidden();
}

QString MarkdownImageView::placeholderText() const
{
    return m_placeholderText->text();
}

void MarkdownImageView::load()
{
    if (m_started)
        return;
    m_started = true;
    loadImage();
}

// The view may be deleted while a fetch is awaited. After each co_await only locals are used until
// `self` has been checked.
QCoro::Task<> MarkdownImageView::loadImage()
{
    QPointer<MarkdownImageView> self(this);
    const QString reference = m_imagePath;
    if (reference.startsWith(QLatin1String("data:"))) {
        finish(imageDataFromDataUrl(reference));
        co_return;
    }
    if (reference.startsWith(QLatin1String("http://")) || reference.startsWith(QLatin1String("https://"))) {
        std::optional<QByteArray> bytes;
        try {
            // A failed fetch leaves `bytes` empty, which finish() turns into the placeholder.
            bytes = co_await WebImageLoader::shared().fetch(QUrl(reference, QUrl::StrictMode), webImageCap);
        } catch (const std::exception &) {
        }
        if (self)
            finish(bytes);
        co_return;
    }
    if (!m_environmentId) {
        Console::line(QStringLiteral("MarkdownImageView: No environmentId for local image: ") + reference);
        finish(std::nullopt);
        co_return;
    }
    const std::optional<QString> path = resolveImagePath(reference, m_basePath);
    if (!path) {
        Console::line(QStringLiteral("MarkdownImageView: Refused image path: ") + reference);
        finish(std::nullopt);
        co_return;
    }
    Console::line(QStringLiteral("MarkdownImageView: Loading image"));
    Console::line(QStringLiteral("  - Original path: ") + reference);
    Console::line(QStringLiteral("  - Base path: ") + m_basePath.value_or(QStringLiteral("nil")));
    Console::line(QStringLiteral("  - Resolved path: ") + *path);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await FilesManager::shared().downloadFile(*m_environmentId, *path, this);
        Console::line(QStringLiteral("MarkdownImageView: Successfully loaded %1 bytes").arg(bytes->size()));
    } catch (...) {
        Console::line(QStringLiteral("Failed to load markdown image: ") + describe(std::current_exception()));
    }
    if (self)
        finish(bytes);
}

// Stores the bytes before the picture reads them, since showOutcome() drops them again if the
// reading fails. Without bytes there is nothing to wait for, and the outcome is shown at once.
void MarkdownImageView::finish(std::optional<QByteArray> bytes)
{
    m_imageData = bytes;
    if (!bytes) {
        showOutcome(false);
        return;
    }
    // Read away from the main thread; the spinner turns meanwhile.
    m_picture->setImageData(*bytes);
}

void MarkdownImageView::showOutcome(bool read)
{
    // Cleared first: place() below calls heightForWidth(), which answers loadingHeight for as long
    // as this is set.
    m_isLoading = false;
    // A picture that cannot be read says so where it would stand, and still opens in the
    // preview, which may read what a picture in running text may not.
    const bool picture = read && (m_picture->hasImage() || m_picture->cannotShow());
    if (!picture)
        m_imageData.reset();
    m_spinner->hide();
    m_picture->setVisible(picture);
    m_placeholder->setVisible(!picture);
    place();
    updateGeometry();
    Q_EMIT heightChanged();
    Q_EMIT loadFinished();
}

// Returns false while no bytes are held: before they arrive, and after a failure.
bool MarkdownImageView::openPreview()
{
    if (!m_imageData)
        return false;
    FilePreview::open(FilePreviewSource::directData(lastComponent(m_imagePath), *m_imageData, imageExtensionOf(m_imagePath)),
                      this);
    return true;
}

// The height depends on the state, so showOutcome() calls updateGeometry() and emits
// heightChanged() when the state changes.
int MarkdownImageView::heightForWidth(int width) const
{
    if (m_isLoading)
        return loadingHeight;
    if (!m_picture->isHidden())
        return m_picture->heightForWidth(width);
    return m_placeholder->layout()->hasHeightForWidth() ? m_placeholder->layout()->totalHeightForWidth(width)
                                                        : m_placeholder->sizeHint().height();
}

QSize MarkdownImageView::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

void MarkdownImageView::paintEvent(QPaintEvent *)
{
    // On screen for the first time: fetch the picture once the frame is out.
    if (!m_started) {
        // Set before the call is queued, so further paints and load() cannot start a second fetch.
        // Queueing also matters for data URLs, which finish without suspending and would otherwise
        // change the layout inside a paint event.
        m_started = true;
        QMetaObject::invokeMethod(this, [this] { loadImage(); }, Qt::QueuedConnection);
    }
}

void MarkdownImageView::resizeEvent(QResizeEvent *)
{
    place();
}

// The children are in no layout and are placed by hand, on each resize and once the outcome is
// known. The spinner is centred in loadingHeight, the height the view asks for while loading.
void MarkdownImageView::place()
{
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->move((width() - spinner.width()) / 2, (loadingHeight - spinner.height()) / 2);
    m_picture->setGeometry(0, 0, width(), m_picture->heightForWidth(width()));
    m_placeholder->setGeometry(0, 0, width(), heightForWidth(width()));
}

} // namespace brevanto
