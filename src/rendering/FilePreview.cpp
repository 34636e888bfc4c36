/*
 * Shows a file's bytes in an overlay as a picture, a markdown document or plain text. The overlay
 * is opened under the file's name first and filled afterwards, so a caller still waiting for the
 * bytes can open it early. The kinds are tried in that order, and bytes that are neither a
 * readable picture nor UTF-8 text get a message instead.
 */
#include "FilePreview.h"

#include "EnhancedMarkdownText.h"

#include "model/FileNames.h"
#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/PictureView.h"
#include "platform/ui/PreviewOverlay.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStringDecoder>

namespace brevanto {

namespace FilePreview {

PreviewOverlay *showLoading(QWidget *anchor, const QString &name)
{
    return PreviewOverlay::open(anchor, name);
}

void fill(PreviewOverlay *overlay, const QString &name, const QByteArray &bytes, const QString &extension,
          const std::optional<QString> &environmentId, const std::optional<QString> &basePath)
{
    if (!overlay)
        return;
    overlay->setTitle(name);
    const QString ext = extension.toLower();
    const QString probe = QStringLiteral("file.") + ext;
    QImage image;
    // Bytes that decode as an image count as a picture whatever the extension: a PNG passed with
    // "txt" is still shown as one. If the view then refuses the bytes, they go on to the text
    // checks below.
    if (isImageFile(probe) || image.loadFromData(bytes)) {
        auto *picture = new PictureView(PictureView::Mode::fitBox, 0);
        picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        if (picture->setImageData(bytes)) {
            overlay->setContent(picture);
            return;
        }
        // Not handed to the overlay and without a parent, so nothing else would free it.
        delete picture;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // A zero byte is valid UTF-8, so the decoder alone would let such binary data through as text.
    if (decoder.hasError() || bytes.contains('\0')) {
        overlay->showMessage(L("This file cannot be previewed."));
        return;
    }
    if (ext == QLatin1String("md") || ext == QLatin1String("markdown")) {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        auto *document = new EnhancedMarkdownText(text, environmentId, basePath);
        document->setContentsMargins(8, 8, 8, 8);
        scroll->setWidget(document);
        scroll->viewport()->setAutoFillBackground(false);
        overlay->setContent(scroll);
        return;
    }
    auto *plain = new QPlainTextEdit;
    plain->setReadOnly(true);
    plain->setPlainText(text);
    plain->setFont(Fonts::monospaced(13));
    plain->setFrameShape(QFrame::NoFrame);
    overlay->setContent(plain);
}

PreviewOverlay *showBytes(QWidget *anchor, const QString &name, const QByteArray &bytes, const QString &extension,
                          const std::optional<QString> &environmentId, const std::optional<QString> &basePath)
{
    PreviewOverlay *overlay = showLoading(anchor, name);
    fill(overlay, name, bytes, extension, environmentId, basePath);
    return overlay;
}

// "/workspace/docs/a.md" loses its leading slash, then the 10 characters of "workspace/", and
// gives "docs". A file directly in the workspace, such as "a.md", has no slash left and gives
// nothing.
std::optional<QString> folderOf(const QString &workspacePath)
{
    QString path = workspacePath;
    if (path.startsWith(u'/'))
        path = path.sliced(1);
    if (path.startsWith(QLatin1String("workspace/")))
        path = path.sliced(10);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash <= 0)
        return std::nullopt;
    return path.first(slash);
}

} // namespace FilePreview

} // namespace brevanto
