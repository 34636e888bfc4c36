#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace brevanto {

class PreviewOverlay;

// The full-window preview of a file whose bytes the caller has (or is fetching): pictures,
// markdown documents drawn as documents, and plain text. One place to open previews from, so the
// files room's own preview can take over here once it exists.
namespace FilePreview {

// Opens the preview at once, with a spinner until fill() gives it the bytes.
PreviewOverlay *showLoading(QWidget *anchor, const QString &name);
// Puts the bytes of `name` into an open preview, by the file's extension.
void fill(PreviewOverlay *overlay, const QString &name, const QByteArray &bytes, const QString &extension,
          const std::optional<QString> &environmentId = {}, const std::optional<QString> &basePath = {});
PreviewOverlay *showBytes(QWidget *anchor, const QString &name, const QByteArray &bytes, const QString &extension,
                          const std::optional<QString> &environmentId = {},
                          const std::optional<QString> &basePath = {});
// The folder of a workspace path, as a document's images are resolved against it.
std::optional<QString> folderOf(const QString &workspacePath);

} // namespace FilePreview

} // namespace brevanto
