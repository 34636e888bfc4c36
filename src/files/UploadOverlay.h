#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace brevanto {

class BusyIndicator;
class OneLineLabel;
class FileScreenModel;

// The dimmed layer over a file screen while something uploads: a spinner and "Uploading..." for
// a picked file, or for a drop of several files a bar with "Uploading 2 of 3" and the name; under
// either, how many bytes have gone of how many. A download to save and the save itself show the
// same card ("Downloading...", "Saving...") with their figures.
class UploadOverlay : public QWidget {
    Q_OBJECT
public:
    UploadOverlay(FileScreenModel &model, QWidget *parent);

    // The texts shown, for tests.
    QString statusText() const;
    QString nameText() const;
    // "135.2 MB of 300.0 MB"; empty while no figure shows.
    QString figureText() const;
    bool showsProgressBar() const;
    int progressValue() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    FileScreenModel &m_model;
    QWidget *m_card;
    BusyIndicator *m_spinner;
    QProgressBar *m_bar;
    OneLineLabel *m_name;
    QLabel *m_status;
    QLabel *m_figure;
};

} // namespace brevanto
