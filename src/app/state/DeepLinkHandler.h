#pragma once

#include "PendingAttachment.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QSettings;

namespace brevanto {

class AppState;

// The "brevanto://startThread?attachment=<file name>" link by which a program of the same app group
// hands a file to a new task: the file waits in the shared container's "SharedFiles" folder and its
// details in the shared defaults. A good link replaces AppState's pending attachments with that one
// file and raises the new-task flag; any failure prints why, keeps the words a person reads for it
// (failure()) and changes nothing, so the other side's keys stay for a later link.
class DeepLinkHandler {
public:
    using EnvironmentStarter = std::function<void(const QString &environmentId)>;

    // `sharedContainer` is the shared container folder; empty when there is none.
    DeepLinkHandler(AppState &state, QSettings &sharedDefaults, QString sharedContainer,
                    EnvironmentStarter startEnvironment);

    // True when the file was handed over. Takes the link as text: the host is compared as written,
    // and QUrl would lower-case it.
    bool handle(const QString &urlText);
    // Why the last link handed no file over, in the words a person reads; empty after a good one.
    const QString &failure() const { return m_failure; }

    // The scheme and host exactly as written in a URL's text; nullopt when it has none.
    static std::optional<QString> schemeOf(const QString &urlText);
    static std::optional<QString> hostOf(const QString &urlText);

    // The attachment kind by the extension of `name`, case-insensitive.
    static PendingAttachment::AttachmentType kindForName(const QString &name);
    // One plain file-name component: not empty, no "/", "\" or NUL, and not "." or "..".
    static bool isPlainFileName(const QString &name);

private:
    AppState &m_state;
    QSettings &m_defaults;
    QString m_container;
    EnvironmentStarter m_startEnvironment;
    QString m_failure;
};

} // namespace brevanto
