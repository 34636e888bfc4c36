/*
 * Reads a recorded upload request back into the folder, the file name and the bytes it carried, so
 * that a test can compare them with what it sent. The body is walked from delimiter to delimiter:
 * a part with a filename fills the name and bytes, and any other part sets the folder.
 */
#pragma once

#include "LoopbackServer.h"

#include <QByteArray>
#include <QString>

namespace brevanto::test {

// The "path" part and the "file" part of an upload's multipart form, as a peer reads them.
struct UploadForm {
    QString folder;
    QString name;
    QByteArray bytes;

    // The workspace path the upload writes.
    QString path() const { return folder.isEmpty() ? name : folder + QLatin1Char('/') + name; }

    static UploadForm read(const RecordedRequest &request)
    {
        const QByteArray type = request.header("Content-Type");
        // Everything after "boundary=" is taken, so it must be the header's last parameter and
        // unquoted.
        const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
        UploadForm form;
        qsizetype from = request.body.indexOf(boundary);
        while (from >= 0) {
            from += boundary.size();
            if (request.body.mid(from, 2) == "--")
                break;
            from += 2;
            const qsizetype headEnd = request.body.indexOf("\r\n\r\n", from);
            const qsizetype next = request.body.indexOf("\r\n" + boundary, headEnd);
            if (headEnd < 0 || next < 0)
                break;
            const QByteArray head = request.body.mid(from, headEnd - from);
            const QByteArray content = request.body.mid(headEnd + 4, next - headEnd - 4);
            const qsizetype fileName = head.indexOf("filename=\"");
            if (fileName >= 0) {
                const qsizetype start = fileName + 10;
                form.name = QString::fromUtf8(head.mid(start, head.indexOf('"', start) - start));
                form.bytes = content;
            } else {
                form.folder = QString::fromUtf8(content);
            }
            // Only the line break is skipped: the top of the loop expects to stand on the
            // delimiter itself.
            from = next + 2;
        }
        return form;
    }
};

} // namespace brevanto::test
