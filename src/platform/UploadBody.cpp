/*
 * Joins head, file content and tail into one run of bytes: m_sent is the position across all
 * three, each read() resumes there, and the reader's readable signal is passed on as ready().
 */
#include "UploadBody.h"

#include <cstring>

namespace brevanto {

UploadBody::UploadBody(QByteArray head, std::shared_ptr<FileReader> content, QByteArray tail)
    : m_head(std::move(head))
    , m_content(std::move(content))
    , m_tail(std::move(tail))
{
    connect(m_content.get(), &FileReader::readable, this, &UploadBody::ready);
}

UploadBody::~UploadBody() = default;

qsizetype UploadBody::read(char *into, qsizetype room)
{
    qsizetype given = 0;
    // The part of the fixed bytes at `from` that `m_sent` has reached, into what room is left.
    const auto copyFixed = [&](const QByteArray &bytes, qint64 from) {
        // With a 100-byte head, 90 bytes sent and `from` 0, `at` is 90 and at most the last 10 are
        // copied; a negative `at` means this part's turn has not come.
        const qint64 at = m_sent + given - from;
        if (at < 0 || at >= bytes.size())
            return;
        const qsizetype n = qsizetype(std::min<qint64>(room - given, bytes.size() - at));
        std::memcpy(into + given, bytes.constData() + at, size_t(n));
        given += n;
    };
    copyFixed(m_head, 0);
    if (given < room && m_sent + given < m_head.size() + m_content->size())
        given += m_content->take(into + given, room - given);
    if (given < room && m_content->atEnd())
        copyFixed(m_tail, m_head.size() + m_content->size());
    m_sent += given;
    return given;
}

} // namespace brevanto
