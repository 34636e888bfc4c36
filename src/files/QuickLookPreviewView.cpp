/*
 * Shows a card for a file that another application must open, and keeps a copy on disk ready for
 * it. The constructor and `update` start `writeTempFile`, which publishes either a path or an
 * error text once the write ends. The open button reads that result: it opens the copy, explains
 * the failure, or leaves a wish that the finishing write carries out. Writes are numbered, so when
 * the bytes or the name change during a write, the older result is dropped.
 */
#include "QuickLookPreviewView.h"

#include "FileRowDelegate.h"
#include "FileScreenParts.h"
#include "TempCopy.h"

#include "platform/AppError.h"
#include "platform/Catalog.h"
#include "platform/FileWriter.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/StyleSheet.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace brevanto {

namespace {

std::function<bool(const QUrl &)> &fileOpener()
{
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

} // namespace

// An empty function brings back the desktop's own way of opening.
void QuickLookPreviewView::setFileOpener(std::function<bool(const QUrl &)> opener)
{
    fileOpener() = std::move(opener);
}

QuickLookPreviewView::QuickLookPreviewView(const QByteArray &data, const QString &fileName, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_fileName(fileName)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(new IconView(QStringLiteral("doc.richtext"), 56, AppTheme::textSecondary()), 0, Qt::AlignHCenter);
    // The name in the width there is, its end (what the file is) kept.
    m_name = new OneLineLabel;
    m_name->setKeepsEnd(true);
    m_name->setToolTipWhenCut(true);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_name->setText(fileName);
    m_name->setFont(Fonts::system(16, QFont::Medium));
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(StyleSheet::css(AppTheme::textPrimary())));
    layout->addWidget(m_name, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(L("preview_quick_look_hint"));
    hint->setFont(Fonts::system(14));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(StyleSheet::css(AppTheme::textSecondary())));
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    auto *open = new CapsuleButton(L("preview_open_default_app"), CapsuleButton::Style::Accent);
    open->setFont(Fonts::system(15, QFont::Medium));
    open->setVerticalPadding(10);
    connect(open, &QAbstractButton::clicked, this, &QuickLookPreviewView::openOrSayWhy);
    layout->addWidget(open, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    writeTempFile();
}

// The copy outlives the preview: the application it was handed to may read it long after the
// preview closed. TempCopy removes kept copies when the app quits.
QuickLookPreviewView::~QuickLookPreviewView() = default;

void QuickLookPreviewView::update(const QByteArray &data, const QString &fileName)
{
    if (data == m_data && fileName == m_fileName)
        return;
    m_data = data;
    m_fileName = fileName;
    m_name->setText(fileName);
    writeTempFile();
}

QCoro::Task<> QuickLookPreviewView::writeTempFile()
{
    // An earlier copy stays where it is (another application may have it open); it is only
    // never offered again.
    m_tempFile.reset();
    m_tempError.clear();
    const quint64 write = ++m_writes;
    m_isWriting = true;
    QPointer<QuickLookPreviewView> self(this);
    // A fresh folder each time, so a rewrite does not land on a file already handed out.
    const QString place = TempCopy::reserveKept(m_fileName);
    std::optional<QString> error;
    // No folder means no wait: the coroutine then runs straight to its end within the caller.
    if (place.isEmpty()) {
        error = QStringLiteral("Cannot create ") + TempCopy::keptDirectory();
    } else {
        try {
            co_await FileWriter::writeWhole(place, FileWriter::Reader::application, m_data);
        } catch (...) {
            error = describe(std::current_exception());
        }
    }
    // The widget is checked first, as `m_writes` lives in it. If write 2 began during write 1,
    // write 1 leaves here and `m_isWriting` stays true until write 2 ends.
    if (!self || write != m_writes)
        co_return;
    m_isWriting = false;
    if (error)
        m_tempError = *error;
    else
        m_tempFile = place;
    // Cleared before opening, so one press opens one copy; a press made during an older write is
    // carried out by the latest.
    if (std::exchange(m_openWhenWritten, false))
        openOrSayWhy();
}

bool QuickLookPreviewView::openInDefaultApplication()
{
    if (!m_tempFile)
        return false;
    const QUrl url = QUrl::fromLocalFile(*m_tempFile);
    return fileOpener() ? fileOpener()(url) : QDesktopServices::openUrl(url);
}

void QuickLookPreviewView::openOrSayWhy()
{
    if (m_isWriting) {
        m_openWhenWritten = true;
        return;
    }
    if (openInDefaultApplication())
        return;
    // A path without success means the desktop refused; no path means the write failed, and its
    // reason is told.
    const QString why = m_tempFile ? L("preview_no_default_app") : m_tempError;
    fileScreenParts::showError(this, L("failed_to_open_file_error", {why}));
}

} // namespace brevanto
