#pragma once

#include "rendering/ClickableRow.h"
#include "rendering/WebSearchOutput.h"

#include <QCoroTask>

namespace brevanto {

class BusyIndicator;
class PictureView;
class RoundedPanel;

// One thumbnail of a web-search step's image strip: the full-size address first, the
// thumbnail's once if that fails; a dark veil with a spinner while its preview loads. A click,
// or Space or Return with the keyboard on it, opens its preview.
class WebSearchImageButton : public ClickableRow {
    Q_OBJECT
public:
    explicit WebSearchImageButton(const WebSearchImage &image, QWidget *parent = nullptr);

    const WebSearchImage &image() const { return m_image; }
    bool useHighRes() const { return m_useHighRes; }
    bool isLoaded() const;
    bool isFailed() const { return m_failed; }

    void setLoadingPreview(bool loading);
    bool isLoadingPreview() const { return m_loadingPreview; }

    QSize sizeHint() const override { return QSize(200, 120); }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> load();
    void pictureRead();
    void loadFailed();

    WebSearchImage m_image;
    bool m_useHighRes = true;
    bool m_failed = false;
    bool m_loadingPreview = false;
    PictureView *m_picture = nullptr;
    BusyIndicator *m_spinner = nullptr;
    RoundedPanel *m_veil = nullptr;
    BusyIndicator *m_previewSpinner = nullptr;
};

} // namespace brevanto
