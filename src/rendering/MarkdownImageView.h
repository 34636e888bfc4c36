#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;

namespace brevanto {

class BusyIndicator;
class PictureView;

// The image of a document's image line: a workspace file (relative to the document's folder or
// to the root), a web address or a data address. A spinner while it loads, the picture at full
// width when it is there, a placeholder row when it is not; the picture opens the full-window
// preview. Loading starts the first time the view is painted, so a long document's images load
// only as they come on screen and never before the document's first frame.
class MarkdownImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 webImageCap = 20 * 1024 * 1024;
    // The height of the view while its picture loads, at any width.
    static constexpr int loadingHeight = 100;

    MarkdownImageView(const QString &imagePath, const QString &altText, const std::optional<QString> &environmentId,
                      const std::optional<QString> &basePath, QWidget *parent = nullptr);

    // The workspace path a reference names, relative to the document's folder or (with a leading
    // "/") to the workspace root, its "." and ".." segments followed; nothing when it climbs above
    // the root or holds a percent-encoded dot segment. Web and data references come back unchanged.
    static std::optional<QString> resolveImagePath(const QString &reference, const std::optional<QString> &basePath);
    // The bytes of a "data:" address of an image type; nothing for any other data.
    static std::optional<QByteArray> imageDataFromDataUrl(const QString &reference);

    bool isLoading() const { return m_isLoading; }
    bool showsImage() const;
    bool showsPlaceholder() const;
    QString placeholderText() const;
    const std::optional<QByteArray> &imageData() const { return m_imageData; }

    // Starts loading now instead of at the first paint (for callers that know it is shown).
    void load();
    // Opens the full-window preview of the loaded picture; false when there is none.
    bool openPreview();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The view changed its height (loaded or failed): whoever lays it out places it again.
    void heightChanged();
    void loadFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> loadImage();
    void finish(std::optional<QByteArray> bytes);
    void showOutcome(bool read);
    void place();

    QString m_imagePath;
    QString m_altText;
    std::optional<QString> m_environmentId;
    std::optional<QString> m_basePath;
    std::optional<QByteArray> m_imageData;
    bool m_isLoading = true;
    bool m_started = false;

    BusyIndicator *m_spinner = nullptr;
    PictureView *m_picture = nullptr;
    QWidget *m_placeholder = nullptr;
    QLabel *m_placeholderText = nullptr;
};

} // namespace brevanto
