/*
 * Turns the composer's text and attachments into what a message carries. content() puts the file
 * list in front of the typed text, and uploadPath() supplies the path for files that have none
 * yet. All functions are static and work from their arguments alone.
 */
#include "TaskMessage.h"

#include "platform/Text.h"

#include <QStringList>

namespace brevanto {

using namespace Qt::StringLiterals;

QString TaskMessage::title(const QString &trimmedText)
{
    return text::shortened(trimmedText, titleLength, u"...");
}

QString TaskMessage::uploadPath(const QString &name)
{
    return u"/workspace/uploads/"_s + name;
}

QString TaskMessage::fileContextPreamble(const QList<AttachmentItem> &items)
{
    QStringList lines;
    lines.reserve(items.size());
    // A file "notes.txt" without a workspace path becomes "- notes.txt (Path:
    // /workspace/uploads/notes.txt)".
    for (const AttachmentItem &item : items)
        lines.append(u"- "_s + item.name + u" (Path: "_s + item.workspacePath.value_or(uploadPath(item.name)) + u")"_s);
    return u"<hidden>[FILE CONTEXT - The following files are available in your workspace for this task:\n\n"_s
        + lines.join(u'\n') + u"\n\nYou have direct access to read and use these files.]</hidden>"_s;
}

QString TaskMessage::content(const QString &typedText, const QList<AttachmentItem> &items)
{
    // Without this check a plain message would carry a preamble with an empty list.
    if (items.isEmpty())
        return typedText;
    return fileContextPreamble(items) + u"\n\n"_s + typedText;
}

MessageAttachment TaskMessage::messageAttachment(const AttachmentItem &item)
{
    MessageAttachment attachment;
    // QUuid writes its hex digits in lower case, hence the conversion; the braces are left out.
    attachment.id = item.id.toString(QUuid::WithoutBraces).toUpper();
    attachment.name = item.name;
    attachment.type = item.messageType();
    attachment.workspacePath = item.workspacePath;
    attachment.imageData = item.imageData;
    return attachment;
}

QList<MessageAttachment> TaskMessage::messageAttachments(const QList<AttachmentItem> &items)
{
    QList<MessageAttachment> out;
    out.reserve(items.size());
    for (const AttachmentItem &item : items)
        out.append(messageAttachment(item));
    return out;
}

} // namespace brevanto
