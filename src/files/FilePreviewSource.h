#pragma once

#include "model/RunLog.h"
#include "model/Thread.h"
#include "service/EnvironmentFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace brevanto {

// What a file preview shows: a file of an environment's workspace, a file an agent run created,
// a file attached to a message, or bytes already in memory. Every value below is derived on
// demand from the payload.
class FilePreviewSource {
public:
    struct EnvironmentFileCase {
        EnvironmentFile file;
        QString environmentId;
    };
    struct CreatedFileCase {
        CreatedFile file;
        std::optional<QString> environmentId;
        std::optional<QByteArray> preloadedData;
    };
    struct AttachmentCase {
        MessageAttachment attachment;
        std::optional<QString> environmentId;
        std::optional<QByteArray> preloadedData;
    };
    struct DirectDataCase {
        QString name;
        QByteArray data;
        QString fileExtension;
    };
    using Payload = std::variant<EnvironmentFileCase, CreatedFileCase, AttachmentCase, DirectDataCase>;

    static FilePreviewSource environmentFile(EnvironmentFile file, QString environmentId);
    static FilePreviewSource createdFile(CreatedFile file, std::optional<QString> environmentId,
                                         std::optional<QByteArray> preloadedData = std::nullopt);
    static FilePreviewSource attachment(MessageAttachment attachment, std::optional<QString> environmentId,
                                        std::optional<QByteArray> preloadedData = std::nullopt);
    static FilePreviewSource directData(QString name, QByteArray data, QString fileExtension);

    const Payload &payload() const { return m_payload; }

    QString id() const;
    // The name shown, given to copies and to a pending attachment.
    QString previewFileName() const;
    // Lower case, without the dot; empty when the name has none.
    QString previewExtension() const;
    std::optional<QString> environmentId() const;
    // The workspace path to download, when there is one.
    std::optional<QString> previewFilePath() const;
    // The file's folder inside the workspace: the base of relative links and images.
    std::optional<QString> previewBasePath() const;
    // Bytes the opener already holds, so nothing needs downloading.
    std::optional<QByteArray> bytesInHand() const;

    // Strips one leading "/" and then one leading "workspace/", each at most once.
    static QString normalizedWorkspacePath(const QString &path);

    static const QStringList &imageExtensions();
    static const QStringList &officeExtensions();
    static const QStringList &htmlExtensions();
    static const QStringList &markdownExtensions();
    static const QStringList &textExtensions();

    // Which viewer shows a file of this extension; the first list that holds it wins, so
    // markdown never reaches the plain-text viewer.
    enum class Viewer { image, pdf, quickLook, html, markdown, text, unavailable };
    static Viewer viewerFor(const QString &extension);

private:
    explicit FilePreviewSource(Payload payload) : m_payload(std::move(payload)) {}
    Payload m_payload;
};

// The extension of a name's last component, lower-cased, without the dot ("" when none).
QString lowerPathExtension(const QString &name);
// The last component of a path, a trailing "/" ignored.
QString lastPathComponent(const QString &path);

} // namespace brevanto
