#pragma once

#include "threads/WorkLogEntry.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace brevanto {

class BusyIndicator;
class FewLinesText;
class PictureView;
class RoundedPanel;
class StyledTextView;

// The work-log box of an image-generation step: header, description and the generated picture,
// found by its path in the tool's output (or the command's --output), downloaded from the
// current thread's environment, and opened full-window on a tap.
class ImageGenerationLogBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageGenerationLogBox(const WorkLogEntry &log, QWidget *parent = nullptr);

    const WorkLogEntry &log() const { return m_log; }
    void setLog(const WorkLogEntry &log);

    // The workspace path of the generated picture: the output's "Image saved to:" line (an
    // absolute path first), else the command's --output / -o; "/workspace/" dropped.
    static std::optional<QString> imagePath(const WorkLogEntry &log);
    // Where the preview says the file is: absolute paths as they are, others under /workspace/.
    static QString previewPath(const QString &imagePath);

    const std::optional<QByteArray> &imageData() const { return m_imageData; }
    bool showsImage() const;
    bool showsPlaceholder() const;
    // Why the picture could not be read, in its place, with a way to read it again; empty while
    // it is read or shows.
    QString failureText() const;
    QAbstractButton *retryButton() const;
    bool showsDescription() const;
    bool openPreview();

Q_SIGNALS:
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    QCoro::Task<> loadImage(QString path, quint64 ticket);
    void readFinished();

    WorkLogEntry m_log;
    std::optional<QString> m_path;
    std::optional<QByteArray> m_imageData;
    // The bytes being read, kept as `m_imageData` once they show.
    QByteArray m_readingBytes;
    quint64 m_ticket = 0;
    // Why the latest download failed, while no picture shows.
    std::optional<QString> m_failure;

    StyledTextView *m_description = nullptr;
    QWidget *m_imageArea = nullptr;
    PictureView *m_picture = nullptr;
    RoundedPanel *m_placeholder = nullptr;
    BusyIndicator *m_spinner = nullptr;
    QWidget *m_notRead = nullptr;
    FewLinesText *m_failureText = nullptr;
    QAbstractButton *m_retry = nullptr;
};

} // namespace brevanto
