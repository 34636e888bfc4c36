/*
 * Shows the files of a run as cards in a sideways row and opens the preview of the one tapped. The
 * strip builds its cards once, in its constructor, and turns each card's tapped() into
 * selectFile(). A card starts with a symbol chosen by its path; when an image's card is first
 * shown, it downloads the file, has it read in the background and paints the picture or some words
 * in the symbol's place. That load is a coroutine, so the card can be deleted while it waits, and
 * it checks for this before touching its members again.
 */
#include "CreatedFilesPreview.h"

#include "BoxParts.h"

#include "files/FilePreview.h"
#include "model/FileNames.h"
#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/Console.h"
#include "platform/Memory.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/PictureReader.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/SidewaysScrollArea.h"
#include "platform/ui/SystemColors.h"
#include "service/FilesManager.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

namespace brevanto {

namespace {

constexpr int cardWidth = 120;
constexpr int previewHeight = 90;
constexpr qreal cardRadius = 10;

// The part after the last "/"; a path without one is returned whole, and one that ends in "/"
// gives an empty name.
QString fileName(const QString &path)
{
    return path.section(u'/', -1);
}

QString extensionOf(const QString &path)
{
    // Looks at the name only, so a dot in a folder does not count: "v1.2/readme" has no extension,
    // while "v1.2/data.CSV" gives "csv".
    const QString name = fileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.sliced(dot + 1).toLower() : QString();
}

} // namespace

// ---- Card ----

CreatedFileCard::CreatedFileCard(const CreatedFile &file, const std::optional<QString> &environmentId,
                                 QWidget *parent)
    : QWidget(parent)
    , m_file(file)
    , m_environmentId(environmentId)
{
    setFixedWidth(cardWidth);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by a click as well as by Tab.
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(file.path);
    setAccessibleName(fileName(file.path));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *preview = new QWidget(this);
    preview->setFixedSize(cardWidth, previewHeight);
    auto *previewLayout = new QHBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    m_symbol = new IconView(fileIcon(file.path), 32, fileColor(file.path), preview);
    // m_symbol is declared as a plain QWidget, so the cast is needed to reach the label's
    // alignment.
    static_cast<QLabel *>(m_symbol)->setAlignment(Qt::AlignCenter);
    previewLayout->addWidget(m_symbol);
    column->addWidget(preview);

    auto *info = new QWidget(this);
    info->setFixedWidth(cardWidth);
    info->setAutoFillBackground(false);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(8, 6, 8, 6);
    infoRow->setSpacing(6);
    infoRow->addWidget(new IconView(fileIcon(file.path), 10, fileColor(file.path), info));
    QLabel *name = plainLabel(QString(), Fonts::system(11, QFont::Medium), AppTheme::textPrimary(), info);
    // The name gets what the row leaves it: 120 less the two side margins of 8, the symbol of 10
    // and the gap of 6, so 88. A change to the margins, the spacing or the symbol above must be
    // made here too.
    name->setText(NameFit::shortened(fileName(file.path), name->font(), cardWidth - 8 - 8 - 10 - 6));
    name->setObjectName(QStringLiteral("createdFileName"));
    infoRow->addWidget(name, 1);
    column->addWidget(info);
}

QString CreatedFileCard::fileIcon(const QString &path)
{
    const QString ext = extensionOf(path);
    // The first match wins, so the order matters: an HTML file takes the globe even if
    // isCodeFile() also accepts it, and the extensions below are reached only by files that none
    // of the three checks claims.
    if (isImageFile(path))
        return QStringLiteral("photo");
    if (isHTMLFile(path))
        return QStringLiteral("globe");
    if (isCodeFile(path))
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    if (ext == QLatin1String("json"))
        return QStringLiteral("curlybraces");
    if (ext == QLatin1String("txt") || ext == QLatin1String("md"))
        return QStringLiteral("doc.text");
    if (ext == QLatin1String("pdf"))
        return QStringLiteral("doc.fill");
    if (ext == QLatin1String("csv"))
        return QStringLiteral("tablecells");
    return QStringLiteral("doc");
}

QColor CreatedFileCard::fileColor(const QString &path)
{
    const QString ext = extensionOf(path);
    // Keeps the order of fileIcon(), so that symbol and colour speak of the same kind. Text and
    // Markdown files have a symbol of their own there but no colour here: unless an earlier check
    // claims them, they end up gray.
    if (isImageFile(path))
        return SystemColors::pink();
    if (isHTMLFile(path))
        return SystemColors::orange();
    if (isCodeFile(path))
        return SystemColors::green();
    if (ext == QLatin1String("json"))
        return SystemColors::orange();
    if (ext == QLatin1String("pdf"))
        return SystemColors::red();
    if (ext == QLatin1String("csv"))
        return SystemColors::blue();
    return SystemColors::gray();
}

bool CreatedFileCard::showsThumbnail() const
{
    return !m_thumbnail.isNull();
}

QString CreatedFileCard::shownName() const
{
    return fileName(m_file.path);
}

void CreatedFileCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The download waits until the card is first shown, so a card that never appears costs none.
    // The flag is set before the load starts: showing the card again neither starts a second
    // download beside a running one nor repeats one that failed.
    if (!m_started && isImageFile(m_file.path)) {
        m_started = true;
        loadThumbnail();
    }
}

QCoro::Task<> CreatedFileCard::loadThumbnail()
{
    if (!m_environmentId)
        co_return;
    // The card may be deleted during either wait below. The guard and the copies of the id and the
    // path live in the coroutine's own frame, so they outlast the card.
    QPointer<CreatedFileCard> self(this);
    const QString environmentId = *m_environmentId;
    const QString path = CreatedFilesPreview::workspacePath(m_file.path);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await FilesManager::shared().downloadFile(environmentId, path, this);
    } catch (...) {
        // A failed download is only logged: bytes stays empty, the symbol stays in place and the
        // end of the load is still announced below.
        Console::line(QStringLiteral("Failed to load thumbnail: ") + describe(std::current_exception()));
    }
    // Must come before any use of a member, including devicePixelRatioF() below.
    if (!self)
        co_return;
    if (bytes) {
        // Read away from the main thread, at the size of the preview area, and kept at that size;
        // the file's bytes go once it is read. Sixty photos of 17 MB among a run's files held a
        // gigabyte while their cards were on screen.
        const QSize box = PictureReader::deviceBox(QSize(cardWidth, previewHeight), devicePixelRatioF());
        // A local of a coroutine lives until the coroutine ends, across its waits. The exchange
        // empties bytes before the wait, so the frame does not hold the whole file while the
        // picture is read.
        QFuture<ReadPicture> reading =
            PictureReader::readInBackground(*std::exchange(bytes, std::nullopt), box, PictureReader::Fit::covering);
        const ReadPicture picture = co_await reading;
        // The photo's download and the reader's scratch were freed in pieces the allocator keeps
        // for itself: given back once, however many cards finish together.
        Memory::giveBackSoon();
        // Checked a second time because the card could also go during the read.
        if (!self)
            co_return;
        // A file with an image's name whose content is no picture keeps its symbol, as after a
        // failed download.
        if (picture.outcome != ReadPicture::Outcome::notAPicture) {
            m_thumbnail = picture.image;
            // A picture that cannot be read, or is too large to, says so in the preview area, and
            // still opens in the preview.
            m_words = picture.outcome == ReadPicture::Outcome::cannotShow ? L("picture_cannot_be_shown")
                : picture.outcome == ReadPicture::Outcome::tooLarge      ? L("picture_too_large")
                                                                         : QString();
            m_symbol->hide();
            update();
        }
    }
    // Sent after a failed download or read too, so a listener has to ask showsThumbnail() or
    // showsCannotShow() what came of it.
    Q_EMIT thumbnailFinished();
}

void CreatedFileCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the card is no tap, so a person can slide off the card to change their
    // mind.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT tapped();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CreatedFileCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key sends repeats: they are accepted but ignored, so holding Return opens the
        // preview once.
        if (!event->isAutoRepeat())
            Q_EMIT tapped();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CreatedFileCard::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus ring is drawn in paintEvent(), so gaining or losing the focus needs a repaint.
    update();
}

void CreatedFileCard::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void CreatedFileCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Inset by half a pixel so that the outline, one pixel wide, lies inside the widget and not
    // half outside it.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
    painter.setClipPath(card);
    const QRectF previewArea(0, 0, width(), previewHeight);
    painter.fillRect(previewArea, AppTheme::card());
    // The words come first: when they are set, whatever image the reader returned is not drawn.
    if (!m_words.isEmpty()) {
        painter.setPen(AppTheme::textSecondary());
        painter.setFont(Fonts::system(11));
        painter.drawText(previewArea.adjusted(8, 6, -8, -6), Qt::AlignCenter | Qt::TextWordWrap, m_words);
    } else if (!m_thumbnail.isNull()) {
        // The picture fills the area and is cropped to it, inside the card's rounded corners.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The largest piece of the picture with the shape of the preview area, taken from its
        // middle. For the area of 120 by 90 and a picture of 240 by 240 the piece is 240 by 180,
        // and it starts at (0, 30).
        const QSizeF source = previewArea.size().scaled(QSizeF(m_thumbnail.size()), Qt::KeepAspectRatio);
        painter.drawImage(previewArea, m_thumbnail,
                          QRectF(QPointF((m_thumbnail.width() - source.width()) / 2,
                                         (m_thumbnail.height() - source.height()) / 2),
                                 source));
    }
    QColor info = AppTheme::background();
    info.setAlphaF(0.8f);
    painter.fillRect(QRectF(0, previewHeight, width(), height() - previewHeight), info);
    // The clip follows the same path as the outline and would cut off the outer half of its
    // stroke, so it ends first.
    painter.setClipping(false);
    painter.setPen(QPen(AppTheme::divider(), 1));
    painter.drawPath(card);
    // One pixel further in with a radius one smaller, so the ring runs parallel to the card's
    // corners.
    FocusRing::paint(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), cardRadius - 1);
}

// ---- Strip ----

CreatedFilesPreview::CreatedFilesPreview(const QList<CreatedFile> &files, const std::optional<QString> &environmentId,
                                         QWidget *parent)
    : QWidget(parent)
    , m_files(files)
    , m_environmentId(environmentId)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    QLabel *title = plainLabel(L("Created Files"), Fonts::system(12, QFont::Medium), AppTheme::textTertiary(), this);
    title->setContentsMargins(4, 0, 0, 0);
    column->addWidget(title);

    auto *scroll = new SidewaysScrollArea(this);
    m_scroll = scroll;
    // The cards take the focus; the row between them does not.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Made without a parent: setWidget() below hands it to the scroll area, which then owns it and
    // the cards in it.
    auto *rowHost = new QWidget;
    auto *row = new QHBoxLayout(rowHost);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (const CreatedFile &file : files) {
        auto *card = new CreatedFileCard(file, environmentId, rowHost);
        // The lambda holds its own copy of the file, since the list passed to the constructor may
        // be gone by the time of a tap.
        connect(card, &CreatedFileCard::tapped, this, [this, file] { selectFile(file); });
        row->addWidget(card, 0, Qt::AlignVCenter);
        m_cards.append(card);
    }
    // Takes up the spare width, so a few cards stand together at the left.
    row->addStretch(1);
    scroll->setWidget(rowHost);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the widget's background filling on.
    rowHost->setAutoFillBackground(false);
    // Measured once the cards are in the row; before that the hint would not include their height.
    scroll->setFixedHeight(rowHost->sizeHint().height());
    column->addWidget(scroll);
}

QStringList CreatedFilesPreview::shownNames() const
{
    QStringList out;
    for (const CreatedFile &file : m_files)
        out.append(fileName(file.path));
    return out;
}

// "/workspace/out/a.png" and "workspace/out/a.png" both give "out/a.png", and "/tmp/a.png" gives
// "tmp/a.png". Each prefix is dropped once at most, so a folder inside the workspace that is
// itself named "workspace" keeps its name.
QString CreatedFilesPreview::workspacePath(const QString &path)
{
    QString out = path;
    if (out.startsWith(u'/'))
        out = out.sliced(1);
    // Tested after the slash is gone, so one test serves paths with and without it. The 10 is the
    // length of "workspace/".
    if (out.startsWith(QLatin1String("workspace/")))
        out = out.sliced(10);
    return out;
}

void CreatedFilesPreview::selectFile(const CreatedFile &file)
{
    m_selectedFile = file;
    // The preview downloads the file itself, once, showing its progress: a card keeps only its
    // thumbnail, not the file it was read from.
    FilePreview::open(FilePreviewSource::createdFile(file, m_environmentId, std::nullopt), this);
}

} // namespace brevanto
