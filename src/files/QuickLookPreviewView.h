#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;

#include <optional>

namespace brevanto {

class OneLineLabel;

// Office documents and other files this application cannot draw: a card with the file's name
// that opens a private temporary copy in the desktop's default application. Each preview keeps
// its own copy and removes it when it goes away, so one preview never deletes another's file.
class QuickLookPreviewView : public QWidget {
    Q_OBJECT
public:
    QuickLookPreviewView(const QByteArray &data, const QString &fileName, QWidget *parent = nullptr);
    ~QuickLookPreviewView() override;

    // Writes the copy again only when the bytes or the name changed.
    void update(const QByteArray &data, const QString &fileName);
    // The copy, once it is written whole (away from the main thread).
    const std::optional<QString> &tempFilePath() const { return m_tempFile; }
    // Opens the copy; false when there is none or the desktop refused.
    bool openInDefaultApplication();
    // The open button: the copy opens, or the preview's alert says why it did not. Pressed while
    // the copy is still being written, it acts once the copy is there.
    void openOrSayWhy();

    // Tests replace how the desktop opens a file.
    static void setFileOpener(std::function<bool(const QUrl &)> opener);

private:
    QCoro::Task<> writeTempFile();

    QByteArray m_data;
    QString m_fileName;
    std::optional<QString> m_tempFile;
    // Why the copy could not be written, when it could not.
    QString m_tempError;
    // Numbers the writes of the copy: only the latest one's copy is offered.
    quint64 m_writes = 0;
    bool m_isWriting = false;
    bool m_openWhenWritten = false;
    OneLineLabel *m_name;
};

} // namespace brevanto
