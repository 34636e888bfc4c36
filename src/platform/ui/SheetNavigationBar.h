#pragma once

#include <QWidget>

class QLabel;

namespace brevanto {

class CircleButton;

// The bar on top of a sheet: a close button at the leading edge and an optional small centred
// title. The close button only emits closeRequested(); the sheet decides what closing means.
class SheetNavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit SheetNavigationBar(const QString &title = {}, QWidget *parent = nullptr);

    CircleButton *closeButton() const { return m_close; }
    QString title() const;

Q_SIGNALS:
    void closeRequested();

private:
    CircleButton *m_close;
    QLabel *m_title;
};

} // namespace brevanto
