#pragma once

#include "FileReader.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>

namespace brevanto {

// A request body that goes out in pieces as the transport sends it: fixed bytes before and after
// a file's content (a form's parts around the file), the content taken from its reader as it is
// read. It is sent once and cannot be rewound: nothing of it is kept once sent.
class UploadBody : public QObject {
    Q_OBJECT
public:
    UploadBody(QByteArray head, std::shared_ptr<FileReader> content, QByteArray tail);
    ~UploadBody() override;

    qint64 size() const { return m_head.size() + m_content->size() + m_tail.size(); }
    // Bytes handed to the transport so far.
    qint64 sent() const { return m_sent; }
    bool atEnd() const { return m_sent == size(); }

    // Copies the next bytes into `into`, up to `room`, and returns how many: 0 when the content
    // has none ready yet (ready() follows), at the end, or after a failure.
    qsizetype read(char *into, qsizetype room);
    // Why the content could not be read to its end.
    const std::optional<QString> &failure() const { return m_content->failure(); }

Q_SIGNALS:
    // More is ready to send, or the content failed.
    void ready();

private:
    QByteArray m_head;
    std::shared_ptr<FileReader> m_content;
    QByteArray m_tail;
    qint64 m_sent = 0;
};

} // namespace brevanto
