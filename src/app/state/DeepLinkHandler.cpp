#include "DeepLinkHandler.h"

#include "AppState.h"

#include "platform/Catalog.h"
#include "platform/Console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QUrlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevanto {

namespace {

const QString kDisplayNameKey = QStringLiteral("pendingAttachmentDisplayName");
const QString kEnvironmentIdKey = QStringLiteral("pendingAttachmentEnvironmentId");
const QString kWorkspacePathKey = QStringLiteral("pendingAttachmentWorkspacePath");
// Not read here, since the file name comes from the link; it is only removed along with the other
// keys.
const QString kFileNameKey = QStringLiteral("pendingAttachmentFileName");

void say(const QString &text)
{
    Console::line(QStringLiteral("[DeepLink] ") + text);
}

QString orNil(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("nil");
}

// Tells a missing key from an empty one: a key stored with an empty text gives an empty string,
// not nullopt.
std::optional<QString> optionalText(QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Takes what follows the last dot of the last path part: "a.tar.gz" gives "gz", ".md" gives "md",
// and "README" gives an empty string.
QString pathExtension(const QString &name)
{
    const QString last = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1);
}

} // namespace

// The state and the settings are held by reference, so both must outlive the handler. The
// container path and the starter are its own.
DeepLinkHandler::DeepLinkHandler(AppState &state, QSettings &sharedDefaults, QString sharedContainer,
                                 EnvironmentStarter startEnvironment)
    : m_state(state)
    , m_defaults(sharedDefaults)
    , m_container(std::move(sharedContainer))
    , m_startEnvironment(std::move(startEnvironment))
{
}

// Goes by the extension alone, whatever its case: "Photo.HEIC" is an image. An unlisted or absent
// extension gives a plain file.
PendingAttachment::AttachmentType DeepLinkHandler::kindForName(const QString &name)
{
    static const QStringList images = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                       QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("heic"),
                                       QStringLiteral("heif")};
    static const QStringList documents = {QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx"),
                                          QStringLiteral("txt"), QStringLiteral("md")};
    const QString extension = pathExtension(name).toLower();
    if (images.contains(extension))
        return PendingAttachment::AttachmentType::image;
    if (documents.contains(extension))
        return PendingAttachment::AttachmentType::document;
    return PendingAttachment::AttachmentType::file;
}

// With separators and the two dot names refused, joining the name to a folder stays directly
// inside it. A null character is refused because it would end the path early in system calls.
bool DeepLinkHandler::isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

std::optional<QString> DeepLinkHandler::schemeOf(const QString &urlText)
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto match = pattern.match(urlText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> DeepLinkHandler::hostOf(const QString &urlText)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://(?:[^@/?#]*@)?(\\[[^\\]]*\\]|[^:/?#]*)"));
    const auto match = pattern.match(urlText);
    if (!match.hasMatch() || match.captured(1).isEmpty())
        return std::nullopt;
    return QUrl::fromPercentEncoding(match.captured(1).toUtf8());
}

bool DeepLinkHandler::handle(const QString &urlText)
{
    const QUrl url(urlText);
    // Cleared first, so a link that succeeds does not leave the previous link's failure behind.
    m_failure.clear();
    say(QStringLiteral("Received URL: ") + urlText);
    const std::optional<QString> scheme = schemeOf(urlText);
    const std::optional<QString> host = hostOf(urlText);
    say(QStringLiteral("Scheme: ") + orNil(scheme) + QStringLiteral(", Host: ") + orNil(host));

    // The comparison is case-sensitive, and a link without a host ends here too, since an empty
    // optional equals no string.
    if (host != QStringLiteral("startThread")) {
        say(QStringLiteral("Unknown host, ignoring"));
        m_failure = L("deep_link_unknown");
        return false;
    }

    // Decoded before the name is checked, so a "%2F" in the link is already a slash when
    // isPlainFileName sees it.
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    QStringList described;
    for (const auto &[name, value] : items)
        described << (value.isEmpty() ? name : name + QLatin1Char('=') + value);
    say(QStringLiteral("Query items: [") + described.join(QStringLiteral(", ")) + QLatin1Char(']'));

    std::optional<QString> fileName;
    // The first "attachment" item decides, even when it is empty: "?attachment=&attachment=a.pdf"
    // counts as having no file name.
    for (const auto &[name, value] : items) {
        if (name == QLatin1String("attachment")) {
            if (!value.isEmpty())
                fileName = value;
            break;
        }
    }
    if (!fileName) {
        say(QStringLiteral("No attachment filename in URL"));
        m_failure = L("deep_link_no_file");
        return false;
    }
    say(QStringLiteral("Attachment filename: ") + *fileName);

    // The name comes from outside: it may only name a file directly inside "SharedFiles".
    if (!isPlainFileName(*fileName)) {
        say(QStringLiteral("Refusing attachment filename that is not a plain file name"));
        m_failure = L("deep_link_not_a_file %@", {*fileName});
        return false;
    }

    // Another program writes these keys; read what is on disk now, not what was cached.
    m_defaults.sync();
    if (m_defaults.status() == QSettings::AccessError) {
        say(QStringLiteral("Cannot access App Group"));
        m_failure = L("deep_link_no_shared_folder");
        return false;
    }
    // The link's file name stands in only when the key is missing; a display name stored as empty
    // stays empty.
    const QString displayName = optionalText(m_defaults, kDisplayNameKey).value_or(*fileName);
    const std::optional<QString> environmentId = optionalText(m_defaults, kEnvironmentIdKey);
    const std::optional<QString> workspacePath = optionalText(m_defaults, kWorkspacePathKey);
    say(QStringLiteral("Display name: ") + displayName + QStringLiteral(", Environment ID: ") + orNil(environmentId)
        + QStringLiteral(", Workspace path: ") + orNil(workspacePath));

    // Checked before the path is built, so that a missing container is reported differently from a
    // missing file.
    if (m_container.isEmpty() || !QFileInfo(m_container).isDir()) {
        say(QStringLiteral("Cannot access shared container"));
        m_failure = L("deep_link_no_shared_folder");
        return false;
    }
    const QString sharedFiles = QDir(m_container).filePath(QStringLiteral("SharedFiles"));
    const QString filePath = QDir(sharedFiles).filePath(*fileName);
    say(QStringLiteral("Container URL: ") + QString::fromUtf8(QUrl::fromLocalFile(m_container + QLatin1Char('/')).toEncoded()));
    say(QStringLiteral("File URL: ") + QString::fromUtf8(QUrl::fromLocalFile(filePath).toEncoded()));

    const QFileInfo info(filePath);
    // exists follows links, so a link whose target is gone ends here as well. The listing below
    // asks for hidden and system entries, which lets such a link show up in the log.
    if (!info.exists()) {
        say(QStringLiteral("File does NOT exist at path"));
        const QDir folder(sharedFiles);
        if (folder.exists())
            say(QStringLiteral("Files in SharedFiles: ")
                + quotedList(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)));
        else
            say(QStringLiteral("Cannot list SharedFiles directory"));
        m_failure = L("deep_link_file_missing %@", {*fileName});
        return false;
    }
    say(QStringLiteral("File exists at path"));

    // A link planted in the folder must not lead the read anywhere else.
    const QString folderReal = QFileInfo(sharedFiles).canonicalFilePath();
    const QString fileReal = info.canonicalFilePath();
    // The slash matters: without it a file in a sibling folder "SharedFilesOld" would pass as
    // well. An unresolved folder gives an empty path, whose prefix "/" would match any absolute
    // path, so it is refused first.
    if (folderReal.isEmpty() || !fileReal.startsWith(folderReal + QLatin1Char('/'))) {
        say(QStringLiteral("Refusing attachment that resolves outside SharedFiles"));
        m_failure = L("deep_link_not_a_file %@", {*fileName});
        return false;
    }

    // Read what was checked: the resolved path, opened without following a link, so a link put
    // in its place since the check leads nowhere. Only a plain file is read (a folder or a pipe
    // put there would fail or block).
    const int descriptor = ::open(QFile::encodeName(fileReal).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    // Asks the open descriptor, not the path, so the file whose type is checked is the same one
    // that is read below.
    if (descriptor >= 0 && (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(descriptor);
        say(QStringLiteral("Cannot read file data"));
        m_failure = L("deep_link_unreadable %@", {*fileName});
        return false;
    }
    QFile file;
    // Once open succeeds, the QFile owns the descriptor and closes it. If open fails, it still
    // belongs to this function, which closes it below.
    if (descriptor < 0 || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (descriptor >= 0)
            ::close(descriptor);
        say(QStringLiteral("Cannot read file data"));
        m_failure = L("deep_link_unreadable %@", {*fileName});
        return false;
    }
    const QByteArray data = file.readAll();
    // readAll returns whatever it got, so only the error state tells a failed read from a short or
    // empty file. An empty file passes, with 0 bytes.
    if (file.error() != QFileDevice::NoError) {
        say(QStringLiteral("Cannot read file data"));
        m_failure = L("deep_link_unreadable %@", {*fileName});
        return false;
    }
    say(QStringLiteral("Loaded file data: ") + QString::number(data.size()) + QStringLiteral(" bytes"));

    PendingAttachment attachment;
    attachment.name = displayName;
    attachment.data = data;
    // The type follows the name the user sees, not the stored one: a file "tmp1" with the display
    // name "Plan.pdf" is a document.
    attachment.type = kindForName(displayName);
    attachment.workspacePath = workspacePath;
    attachment.environmentId = environmentId;
    say(QStringLiteral("Created PendingAttachment: name=") + attachment.name + QStringLiteral(", dataSize=")
        + QString::number(data.size()) + QStringLiteral(", type=") + PendingAttachment::typeName(attachment.type)
        + QStringLiteral(", workspacePath=") + orNil(workspacePath));

    // Replaces any files already waiting, and must come before the flag is raised: raising it
    // announces newTaskRequested with the list as it is at that moment.
    m_state.setPendingAttachments({attachment});

    if (environmentId) {
        say(QStringLiteral("Pre-warming container for environment: ") + *environmentId);
        // The starter may be an empty function, and calling one would throw; without it the task
        // request still goes ahead.
        if (m_startEnvironment)
            m_startEnvironment(*environmentId);
    }

    m_state.setShouldNavigateToNewTask(true);
    say(QStringLiteral("Set shouldNavigateToNewTask = true"));

    // Reached only on success, so a link that failed can be tried again with the same keys.
    // Removing them keeps this file's name, environment and workspace path from being applied to
    // the next link, and the sync writes the removal out now.
    m_defaults.remove(kFileNameKey);
    m_defaults.remove(kDisplayNameKey);
    m_defaults.remove(kEnvironmentIdKey);
    m_defaults.remove(kWorkspacePathKey);
    m_defaults.sync();

    say(QStringLiteral("Successfully set up pending attachment, waiting for VorlixView to process"));
    return true;
}

} // namespace brevanto
