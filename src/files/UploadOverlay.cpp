/*
 * Covers a parent widget with a scrim and a centred card that tells how far a file transfer has
 * come. The card's widgets are built once; after that a single refresh reads the model afresh and
 * sets texts, visibility, size and position together. It runs at construction, on the model's
 * upload state signal and when the parent is resized, so no transfer state is kept here beyond
 * what the widgets hold. The text getters read those widgets back.
 */
#include "UploadOverlay.h"

#include "FileScreenModel.h"

#include "platform/Catalog.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/StyleSheet.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace brevanto {

namespace {

// The room the card keeps from the edges of the screen it covers.
constexpr int cardMargin = 24;

} // namespace

// The model is kept by reference and read on each refresh, so it must outlive the overlay's use of
// it. The parent must not be null: its rectangle and its events are used here.
UploadOverlay::UploadOverlay(FileScreenModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("uploadCard"));
    // The id selector keeps the background and the rounded corners on the card itself, off the
    // labels inside it.
    m_card->setStyleSheet(QStringLiteral("#uploadCard { background: %1; border-radius: 16px; }")
                              .arg(StyleSheet::css(AppTheme::card())));
    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    m_spinner = new BusyIndicator(m_card, 30);
    m_spinner->setColor(Qt::white);
    m_bar = new QProgressBar(m_card);
    m_bar->setTextVisible(false);
    m_bar->setFixedSize(200, 6);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                             .arg(StyleSheet::css(AppTheme::track()), StyleSheet::css(AppTheme::accent())));
    // The file's name in the card's width: its start, "…" and its end (what the file is).
    m_name = new OneLineLabel(m_card);
    m_name->setKeepsEnd(true);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_name->setFont(Fonts::system(14, QFont::Medium));
    m_name->setStyleSheet(QStringLiteral("color: white;"));
    m_status = new QLabel(m_card);
    m_status->setTextFormat(Qt::PlainText);
    m_figure = new QLabel(m_card);
    m_figure->setTextFormat(Qt::PlainText);
    m_figure->setFont(Fonts::system(13));
    m_figure->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.7);"));
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_bar, 0, Qt::AlignHCenter);
    layout->addWidget(m_name, 0, Qt::AlignHCenter);
    layout->addWidget(m_status, 0, Qt::AlignHCenter);
    layout->addWidget(m_figure, 0, Qt::AlignHCenter);
    connect(&model, &FileScreenModel::uploadStateChanged, this, &UploadOverlay::refresh);
    // No layout places the overlay, so it watches its parent for resizes; the geometry set next
    // covers the size the parent already has.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    // Comes last because it touches every widget made above.
    refresh();
}

bool UploadOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        refresh();
    }
    // The parent still handles its own events, the resize included.
    return false;
}

QString UploadOverlay::statusText() const
{
    return m_status->text();
}

QString UploadOverlay::nameText() const
{
    // Asks about visibility relative to the card, so the answer holds even while the overlay
    // itself is hidden.
    return m_name->isVisibleTo(m_card) ? m_name->text() : QString();
}

QString UploadOverlay::figureText() const
{
    return m_figure->isVisibleTo(m_card) ? m_figure->text() : QString();
}

bool UploadOverlay::showsProgressBar() const
{
    return m_bar->isVisibleTo(m_card);
}

int UploadOverlay::progressValue() const
{
    return m_bar->value();
}

void UploadOverlay::refresh()
{
    const int total = m_model.dropUploadTotal();
    const int completed = m_model.dropUploadCompleted();
    // A drop shows its progress only while it runs; a picked file after it shows the spinner.
    const bool dropRunning = total >= 1 && completed < total;
    // A drop of one file keeps the spinner but still shows its name.
    const bool many = dropRunning && total >= 2;
    m_spinner->setVisible(!many);
    m_bar->setVisible(many);
    // An upper end of at least 1 matters with no drop: a range of 0 to 0 would turn the bar into
    // Qt's busy indicator.
    m_bar->setRange(0, std::max(total, 1));
    m_bar->setValue(completed);
    const QString name = dropRunning ? m_model.dropUploadCurrentName() : QString();
    m_name->setText(name);
    m_name->setVisible(!name.isEmpty());
    // Uploads come first; a download to save, and the save after it, show when nothing uploads.
    const TransferFigure *figure = &m_model.uploadFigure();
    QString status = L("files_uploading");
    if (!m_model.isUploading() && m_model.downloadFigure().isRunning()) {
        figure = &m_model.downloadFigure();
        status = L("files_downloading");
    } else if (!m_model.isUploading() && m_model.saveFigure().isRunning()) {
        figure = &m_model.saveFigure();
        status = L("files_saving");
    }
    if (many) {
        // Counts the file under way, not those done: with 1 of 3 completed the bar stands at 1 and
        // the text says 2 of 3.
        m_status->setText(L("files_uploading_n_of_m", {qint64(std::min(completed + 1, total)), qint64(total)}));
        m_status->setFont(Fonts::system(13));
        m_status->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.7);"));
    } else {
        m_status->setText(status);
        // Under a drop's file name the status is a small second line; without a drop it is the
        // card's headline.
        const bool small = dropRunning;
        m_status->setFont(small ? Fonts::system(13) : Fonts::system(16, QFont::Medium));
        m_status->setStyleSheet(small ? QStringLiteral("color: rgba(255,255,255,0.7);") : QStringLiteral("color: white;"));
    }
    m_figure->setText(figure->text());
    m_figure->setVisible(!m_figure->text().isEmpty());
    // As wide as what it says, within the screen it covers.
    m_card->setMaximumWidth(std::max(0, width() - 2 * cardMargin));
    // Must follow the texts and the width limit, and precede the centring, which uses the new
    // size. An overlay 400 wide allows a card of 352.
    m_card->adjustSize();
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
    setVisible(m_model.isUploading() || m_model.downloadFigure().isRunning() || m_model.saveFigure().isRunning());
    if (isVisible())
        raise();
}

void UploadOverlay::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppTheme::scrim());
}

} // namespace brevanto
