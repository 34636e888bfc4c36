#pragma once

#include "model/RunLog.h"

#include <QCoroTask>
#include <QColor>
#include <QImage>
#include <QList>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace brevanto {

class PictureView;

// One file a run made or changed: a preview area (the picture for an image, else a coloured
// symbol for its kind) above its name. A tap, or Return or Space while it has the keyboard focus
// (Tab reaches it), is the strip's business.
class CreatedFileCard : public QWidget {
    Q_OBJECT
public:
    CreatedFileCard(const CreatedFile &file, const std::optional<QString> &environmentId, QWidget *parent = nullptr);

    const CreatedFile &file() const { return m_file; }
    bool showsThumbnail() const;
    // The preview area holds words in place of a picture that cannot be read, or is too large to.
    bool showsCannotShow() const { return !m_words.isEmpty(); }
    // The copy drawn, at the size of the preview area: all the card keeps of its picture.
    const QImage &thumbnail() const { return m_thumbnail; }
    QString shownName() const;

    // Symbol and colour of a file by its path.
    static QString fileIcon(const QString &path);
    static QColor fileColor(const QString &path);

Q_SIGNALS:
    void tapped();
    void thumbnailFinished();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> loadThumbnail();

    CreatedFile m_file;
    std::optional<QString> m_environmentId;
    bool m_started = false;
    QImage m_thumbnail;
    // What the preview area says in place of the picture, if anything.
    QString m_words;
    QWidget *m_symbol = nullptr;
};

// The "Created Files" strip under a thread's last reply: one card per file in a row that
// scrolls sideways, also with a plain mouse wheel and by Tab; a tap opens the file's
// full-window preview.
class CreatedFilesPreview : public QWidget {
    Q_OBJECT
public:
    CreatedFilesPreview(const QList<CreatedFile> &files, const std::optional<QString> &environmentId,
                        QWidget *parent = nullptr);

    // The names shown, in the order of the files.
    QStringList shownNames() const;
    QList<CreatedFileCard *> cards() const { return m_cards; }
    // The sideways row the cards sit in.
    QScrollArea *scrollArea() const { return m_scroll; }

    // The path a created file is downloaded by: one leading "/" and then "workspace/" dropped.
    static QString workspacePath(const QString &path);

    // Opens the preview of `file`, which downloads the file itself.
    void selectFile(const CreatedFile &file);
    // The file last opened.
    const std::optional<CreatedFile> &selectedFile() const { return m_selectedFile; }

private:
    QList<CreatedFile> m_files;
    std::optional<QString> m_environmentId;
    QList<CreatedFileCard *> m_cards;
    QScrollArea *m_scroll = nullptr;
    std::optional<CreatedFile> m_selectedFile;
};

} // namespace brevanto
