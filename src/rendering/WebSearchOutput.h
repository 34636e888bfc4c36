#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace brevanto {

// One source a web search found.
struct WebSearchResult {
    QString url;
    // The address itself where the output names no title.
    QString title;
    std::optional<QString> domain;
    std::optional<QString> snippet;
    std::optional<QString> thumbnail;

    bool operator==(const WebSearchResult &) const = default;
};

// One image a web search found; its address is its identity.
struct WebSearchImage {
    QString url;
    std::optional<QString> thumbnail;
    std::optional<QString> title;
    std::optional<QString> source;

    bool operator==(const WebSearchImage &) const = default;
};

struct ParsedWebSearchOutput {
    std::optional<QString> summary;
    QList<WebSearchResult> results;
    QList<WebSearchImage> images;

    bool operator==(const ParsedWebSearchOutput &) const = default;
};

// The search tool's output in any of its three shapes (results listing, markdown sections,
// SUMMARY/SOURCES blocks). Pure; never fails.
ParsedWebSearchOutput parseWebSearchOutput(const std::optional<QString> &output);

// Trims a summary and strips the tool's boilerplate from it.
QString cleanWebSearchText(const QString &text);

// True when every character is "-" (also for the empty text).
bool isOnlyDashes(QStringView text);

// The host of an address with every "www." removed; absent when it is not an address with a host.
std::optional<QString> domainOf(const QString &address);

// Where the favicon of `domain` is fetched. The service is configuration (BREVANTO_FAVICON_ORIGIN,
// an origin such as "https://icons.example"); the domain travels as one fully encoded query value.
std::optional<QUrl> faviconURL(const std::optional<QString> &domain);

// The file type a downloaded image's first bytes announce: "gif", "webp", "png", "jpg", "bmp".
std::optional<QString> imageFileExtension(const QByteArray &bytes);
// The extension a previewed image is shown under: its address's, when that is an image type,
// else what its bytes say, else "jpg".
QString previewFileExtension(const WebSearchImage &image, const QByteArray &bytes);
// The name a previewed image is shown under.
QString previewFileName(const WebSearchImage &image, const QString &extension);

} // namespace brevanto
