#pragma once

#include <QString>

#include <optional>

namespace brevanto {

// The text work of the HTML preview: relative images, scripts and style sheets of a page pointed
// at the "env-file" scheme, references resolved against the page's folder, and the dark style.
// Addresses carry the workspace path in the URL's path ("env-file:///docs/a.png"): hosts are
// lower-cased by the browser engine, paths are not.
namespace htmlPreviewText {

inline constexpr char scheme[] = "env-file";

// "env-file:///" + the path, each character outside the path's own set percent-encoded.
QString environmentFileUrl(const QString &workspacePath);
// Rewrites src="..." values and href="...css" values that are relative (not http, https, data:,
// "//" or "#"; for href also not mailto: or tel:) to "env-file" addresses. Without an environment
// the text is returned as it is.
QString rewriteRelativeResources(const QString &html, const std::optional<QString> &environmentId,
                                 const std::optional<QString> &basePath);
// A reference resolved against the page's folder: "/x" is from the workspace root, "." and ".."
// of the folder and the reference are walked, never above the root, and a leading "workspace/"
// is dropped.
QString resolveRelativePath(const QString &reference, const std::optional<QString> &basePath);
// Adds the dark style to the page's head, or wraps a fragment into a whole page.
QString injectDarkStyle(const QString &html);
// The content type served for a workspace path, by its extension.
QString schemeHandlerMimeType(const QString &path);

} // namespace htmlPreviewText

} // namespace brevanto
