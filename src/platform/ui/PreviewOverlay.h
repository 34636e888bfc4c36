#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace brevanto {

class BusyIndicator;

// A full-window layer that shows one thing (a picture, a document) over a dark backdrop, with
// its name and a close button; Escape or the button closes it. It deletes itself when closed.
class PreviewOverlay : public QWidget {
    Q_OBJECT
public:
    // Covers the top-level window of `anchor`.
    static PreviewOverlay *open(QWidget *anchor, const QString &title);

    // Shows `content` in place of the spinner; the overlay takes it over.
    void setContent(QWidget *content);
    // A plain message in place of the content, for a preview that could not be made.
    void showMessage(const QString &text);
    QWidget *content() const { return m_content; }
    void setTitle(const QString &title);
    QString title() const;
    bool isLoading() const;

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit PreviewOverlay(QWidget *window, const QString &title);
    void dismiss();

    QVBoxLayout *m_body = nullptr;
    QPointer<QWidget> m_content;
    BusyIndicator *m_spinner = nullptr;
    QLabel *m_title = nullptr;
};

} // namespace brevanto
