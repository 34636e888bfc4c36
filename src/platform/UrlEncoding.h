#pragma once

#include <QString>

class QUrl;

namespace brevanto {

// Outside text (ids from the service, workspace paths, search terms) placed into request
// addresses. Everything that builds a request address goes through here, so a hostile or odd
// value can never change which resource a request names.
class UrlEncoding {
public:
    // One path segment: everything but letters, digits and "-._~" is percent-encoded, "/"
    // included, so an id can never reach another path.
    static QString pathSegment(const QString &text);

    // A workspace path: each segment encoded as above, the "/" between them kept, so nested
    // folders stay nested.
    static QString workspacePath(const QString &path);

    // A query value: at least "&", "=", "+", "#", "%" and "?" are encoded; "/" stays readable.
    static QString queryValue(const QString &text);

    // Whether the path part (before any "?") of `path` holds a "." or ".." segment, plain or
    // percent-encoded. Servers resolve those, so such a path could name something other than
    // what its caller meant; the API client refuses it.
    static bool hasDotSegment(const QString &path);

    // Whether a credential may travel to `url`: over https anywhere, over plain http only to a
    // peer on this machine (tests and the local trial).
    static bool maySendCredentials(const QUrl &url);
};

} // namespace brevanto
