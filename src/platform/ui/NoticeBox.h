#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace brevanto {

class IconView;

// A message inside a form: the text in red (or green for good news) on a faint fill of the same
// colour, full width, with an optional leading symbol. The text is shown as plain text.
class NoticeBox : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Error, Success };

    explicit NoticeBox(Kind kind, bool withSymbol, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    QColor tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    QLabel *m_message;
};

} // namespace brevanto
