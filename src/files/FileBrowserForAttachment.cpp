/*
 * Lets a person walk through an environment's folders, tick files in several of them and attach
 * them together. Navigation changes m_currentPath, redraws the path bar and starts a load, and
 * renderListing() turns the outcome into rows, a loading or failure state, or the empty page. The
 * selection is kept by path, apart from the rows, so it outlasts both a change of folder and the
 * rebuilding of rows. Loads can overlap when the person moves quickly, so results are checked
 * after the wait before they are shown.
 */
#include "FileBrowserForAttachment.h"

#include "FileLabels.h"
#include "FileTree.h"

#include "platform/Catalog.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/ReadStateView.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/CircleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"
#include "platform/ui/TextButton.h"
#include "service/FileKind.h"
#include "service/FilesManager.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/StepStack.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brevanto {

using namespace Qt::StringLiterals;

namespace {

// Shared by the folder symbol, a file's empty mark and the circle in paintEvent(), so that all
// three line up.
constexpr int markWidth = 28;

} // namespace

FileRowForAttachment::FileRowForAttachment(const EnvironmentFile &file, bool isSelected, std::function<void()> onTap,
                                           QWidget *parent)
    : QAbstractButton(parent)
    , m_file(file)
    , m_selected(isSelected)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    const QString name = FileTree::fileName(file.path);
    setAccessibleName(name);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(12);
    if (isFolder()) {
        const FileKind kind = FileKind::directory;
        auto *mark = new IconView(kind.iconName(), 20, kind.color(), this);
        mark->setFixedWidth(markWidth);
        mark->setAlignment(Qt::AlignCenter);
        line->addWidget(mark);
    } else {
        // The tick circle is painted in the row's own paintEvent, over an empty mark of the
        // folder symbol's width: a widget and not a spacing, so the layout's spacing follows it
        // as it follows the symbol, and file and folder names start at one x.
        auto *mark = new QWidget(this);
        mark->setFixedWidth(markWidth);
        // A click on the circle reaches the row itself and ticks the file.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(mark);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The name in the row's width: its start, "…" and its end (what the file is).
    auto *title = new OneLineLabel(this);
    title->setKeepsEnd(true);
    title->setFont(Fonts::system(16, QFont::Medium));
    title->setProperty("textRole", u"primary"_s);
    title->setText(name);
    texts->addWidget(title);
    if (!isFolder()) {
        m_size = new QLabel(fileLabels::formatFileSize(file.size), this);
        m_size->setFont(Fonts::system(13));
        m_size->setProperty("textRole", u"tertiary"_s);
        texts->addWidget(m_size);
    }
    line->addLayout(texts, 1);
    if (isFolder())
        line->addWidget(new IconView(u"chevron.right"_s, 14, AppTheme::textTertiary(), this));
    connect(this, &QAbstractButton::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
}

bool FileRowForAttachment::isFolder() const
{
    return m_file.type == "directory"_L1;
}

// Empty for a folder, whose row gets no size label.
QString FileRowForAttachment::sizeText() const
{
    return m_size ? m_size->text() : QString();
}

// Changes only what the row paints. The browser's m_selected holds the actual choice and calls
// this to match it.
void FileRowForAttachment::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QSize FileRowForAttachment::sizeHint() const
{
    return layout()->sizeHint();
}

void FileRowForAttachment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || FocusRing::shows(this)) {
        QColor hover = AppTheme::textPrimary();
        // Keyboard focus gives the stronger tint, also when the pointer is over the row at the
        // same time.
        hover.setAlphaF(FocusRing::shows(this) ? 0.08f : 0.05f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(rect(), 8, 8);
        FocusRing::paint(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 8);
    }
    if (isFolder())
        return;
    // Centred in the mark: the layout's left margin of 8 plus (28 - 24) / 2 = 2 puts the left edge
    // at x = 10, and in a row 56 high the top is at (56 - 24) / 2 = 16. The 8 has to follow the
    // margin set in the constructor.
    const QRectF circle(8 + (markWidth - 24) / 2.0, (height() - 24) / 2.0, 24, 24);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::accent());
        painter.drawEllipse(circle);
        QPen pen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QPointF c = circle.center();
        // Offsets from the centre, with y growing downwards: from the left, down to the low point,
        // then up to the right.
        painter.drawPolyline(QPolygonF({c + QPointF(-5, 0.5), c + QPointF(-1.5, 4), c + QPointF(5, -3.5)}));
    } else {
        painter.setPen(QPen(AppTheme::textTertiary(), 2));
        painter.setBrush(Qt::NoBrush);
        // Half of the 2 pixel pen falls outside the ellipse it follows, so shrinking by 1 on each
        // side gives the ring the same outer size as the filled circle.
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}

// Builds the widgets and draws them from the state before any read; the first read waits for
// onAppear(). Without a manager passed in, the shared one is used.
FileBrowserForAttachment::FileBrowserForAttachment(std::optional<QString> environmentId,
                                                   std::function<void(const QList<EnvironmentFile> &)> onFilesSelected,
                                                   std::function<void()> onCancel, FilesManager *files,
                                                   QWidget *parent)
    : Screen(parent)
    , m_environmentId(std::move(environmentId))
    , m_onFilesSelected(std::move(onFilesSelected))
    , m_onCancel(std::move(onCancel))
    , m_files(files ? files : &FilesManager::shared())
{
    setMinimumSize(480, 420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 12);
    m_cancel = new TextButton(L("files_cancel"), Fonts::system(15), AppTheme::textSecondary(), this);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    auto *title = new QLabel(L("Select Files"), this);
    title->setFont(Fonts::system(17, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    m_attach = new TextButton(QString(), Fonts::system(15, QFont::DemiBold), AppTheme::accent(), this);
    connect(m_attach, &QAbstractButton::clicked, this, &FileBrowserForAttachment::attachSelected);
    // The title stays centred between buttons of unequal width.
    auto *left = new QWidget(this);
    auto *leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->addWidget(m_cancel);
    leftRow->addStretch();
    auto *right = new QWidget(this);
    auto *rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->addStretch();
    rightRow->addWidget(m_attach);
    // Equal minimums and the equal stretch factors below give both sides the same share while the
    // attach label changes with the count.
    left->setMinimumWidth(110);
    right->setMinimumWidth(110);
    bar->addWidget(left, 1);
    bar->addWidget(title, 2);
    bar->addWidget(right, 1);
    column->addLayout(bar);

    m_pathBar = new QWidget(this);
    m_pathBar->setProperty("surface", u"card"_s);
    m_pathBar->setAttribute(Qt::WA_StyledBackground);
    auto *pathOuter = new QHBoxLayout(m_pathBar);
    pathOuter->setContentsMargins(0, 0, 0, 0);
    auto *pathScroll = new QScrollArea(m_pathBar);
    pathScroll->setFrameShape(QFrame::NoFrame);
    pathScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pathScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pathScroll->setWidgetResizable(true);
    pathScroll->setStyleSheet(u"background: transparent;"_s);
    auto *pathContent = new QWidget(pathScroll);
    m_pathRow = new QHBoxLayout(pathContent);
    m_pathRow->setContentsMargins(16, 10, 16, 10);
    m_pathRow->setSpacing(4);
    auto *home = new CircleButton(u"house.fill"_s, 24, pathContent);
    home->setColors(Qt::transparent, Qt::white);
    home->setSymbolSize(14);
    home->setAccessibleName(L("files_home"));
    connect(home, &QAbstractButton::clicked, this, &FileBrowserForAttachment::navigateHome);
    m_home = home;
    m_pathRow->addWidget(home);
    // The house must stay first and this stretch last, since renderPathBar() clears and inserts
    // only between them.
    m_pathRow->addStretch();
    pathScroll->setWidget(pathContent);
    pathOuter->addWidget(pathScroll);
    column->addWidget(m_pathBar);

    // The order in which pages are added is fixed: rows are 0, the read state is 1, the empty page
    // is 2. renderListing() and bodyState() use these numbers.
    m_body = new StepStack(this);
    auto *scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(content);
    m_rowsLayout->setContentsMargins(16, 4, 16, 8);
    m_rowsLayout->setSpacing(0);
    // Rows are inserted before this stretch, which holds a short list at the top.
    m_rowsLayout->addStretch();
    scroll->setWidget(content);
    m_body->addWidget(scroll);

    // The folder on screen while it is read, and when it could not be: why, and a way to read it
    // again.
    m_listingState = new ReadStateView(ReadStateView::Look::panel, m_body);
    m_listingState->setTexts(QString(), L("files_failed_to_load"));
    m_body->addWidget(m_listingState);

    auto *empty = new QWidget(m_body);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch();
    emptyColumn->addWidget(new IconView(u"folder"_s, 40, AppTheme::textTertiary(), empty), 0, Qt::AlignHCenter);
    auto *emptyText = new QLabel(L("No files"), empty);
    emptyText->setFont(Fonts::system(16));
    emptyText->setProperty("textRole", u"secondary"_s);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    m_body->addWidget(empty);
    column->addWidget(m_body, 1);

    // The attach button was made without text and gets its first label here, and the path bar is
    // hidden at the root.
    renderPathBar();
    renderListing();
    renderAttach();
}

// Only the first appearance reads. Coming back to the screen keeps the folder and its rows; later
// reads come from navigation or a retry.
void FileBrowserForAttachment::onAppear()
{
    if (!m_firstAppearance)
        return;
    m_firstAppearance = false;
    startLoad();
}

void FileBrowserForAttachment::startLoad()
{
    // Each load runs to its end; the store publishes only the latest one.
    loadCurrentFolder();
}

// Shows the loading state, waits for the entries and takes them over only if the person is still
// in the same folder. The widget may be deleted during the wait, so self is tested before any
// member is touched.
QCoro::Task<> FileBrowserForAttachment::loadCurrentFolder()
{
    if (!m_environmentId || !m_files)
        co_return;
    // The request is built from the folder names alone, never from an entry's own path.
    const QString path = folder();
    // Numbers the loads so that an outdated failure can be told: if load 3 fails after load 4 has
    // begun, its error is dropped and the state of load 4 stays.
    const quint64 load = ++m_latestLoad;
    // Takes an earlier failure off the screen at once. If the entries held already belong to this
    // folder, renderListing() keeps showing them during the new read.
    m_listingRead = ReadState::loading();
    renderListing();
    QPointer<FileBrowserForAttachment> self(this);
    std::optional<QList<EnvironmentFile>> entries;
    try {
        entries = co_await m_files->readFolder(this, &m_reads, *m_environmentId, path);
    } catch (...) {
        // Said where the listing would stand, unless the person has gone on to another load.
        if (!self || load != m_latestLoad)
            co_return;
        // The retry goes through startLoad(), so it reads the folder that is current when the
        // button is pressed, under a new load number.
        m_listingRead = ReadState::notRead(std::current_exception(), [self] {
            if (self)
                self->startLoad();
        });
        renderListing();
        co_return;
    }
    // Older than what shows, or the listing of a folder the person has left: not shown.
    if (!self || !entries || path != folder())
        co_return;
    // The entries and the folder they belong to change together, with no wait between, because
    // listedEntries() relies on the pair.
    m_entries = std::move(*entries);
    m_listedFolder = path;
    m_listingRead = ReadState::loaded();
    renderListing();
}

// Null means the entries held are those of another folder. A folder that was read and has nothing
// in it gives a pointer to an empty list instead.
const QList<EnvironmentFile> *FileBrowserForAttachment::listedEntries() const
{
    return m_listedFolder == folder() ? &m_entries : nullptr;
}

// The selection is left alone, so files ticked deeper down stay chosen.
void FileBrowserForAttachment::navigateHome()
{
    m_currentPath.clear();
    renderPathBar();
    startLoad();
}

// Keeps the path up to and including the index: "docs", "api", "v2" with index 1 becomes "docs",
// "api". The last index leaves the path as it is and reads the folder again.
void FileBrowserForAttachment::navigateToComponent(qsizetype index)
{
    if (index < 0 || index >= m_currentPath.size())
        return;
    m_currentPath = m_currentPath.mid(0, index + 1);
    renderPathBar();
    startLoad();
}

// A folder is entered, a file is ticked or unticked.
void FileBrowserForAttachment::handleTap(const EnvironmentFile &entry)
{
    if (entry.type == "directory"_L1) {
        // Takes the text after the last slash: "docs/api" adds "api".
        m_currentPath.append(entry.path.section(QLatin1Char('/'), -1));
        renderPathBar();
        startLoad();
        return;
    }
    // The count returned by remove() tells whether the file was ticked. m_selected and
    // m_selectedOrder must hold the same paths, one for lookup and the other for the order of
    // ticking.
    if (m_selected.remove(entry.path) > 0) {
        m_selectedOrder.removeAll(entry.path);
    } else {
        m_selected.insert(entry.path, entry);
        m_selectedOrder.append(entry.path);
    }
    // The row is changed in place; renderListing() would replace the very row whose click is being
    // handled.
    for (FileRowForAttachment *row : std::as_const(m_rows)) {
        if (row->file().path == entry.path)
            row->setSelected(m_selected.contains(entry.path));
    }
    renderAttach();
}

// Files of the folder on screen come first, then the others as they were ticked. With "x/old.txt"
// ticked first, then "b.txt" and "a.txt" in the folder now shown, the result is "a.txt", "b.txt",
// "x/old.txt". While the current folder is unread, the order of ticking holds throughout.
QList<EnvironmentFile> FileBrowserForAttachment::chosenFiles() const
{
    QList<EnvironmentFile> chosen;
    QSet<QString> taken;
    if (const QList<EnvironmentFile> *entries = listedEntries()) {
        // In the order the rows show them.
        QList<EnvironmentFile> listed = *entries;
        FileTree::sortFileItems(listed);
        for (const EnvironmentFile &file : std::as_const(listed)) {
            if (m_selected.contains(file.path) && !taken.contains(file.path)) {
                // Passes on the entry as last listed, not the copy kept since the tick, so a size
                // that a later read changed is current.
                chosen.append(file);
                taken.insert(file.path);
            }
        }
    }
    for (const QString &path : m_selectedOrder) {
        if (!taken.contains(path)) {
            // Not in the listing at hand, so the copy stored at the tick has to do.
            chosen.append(m_selected.value(path));
            taken.insert(path);
        }
    }
    return chosen;
}

void FileBrowserForAttachment::attachSelected()
{
    // The disabled button does not cover this case, as Ctrl+Return calls this method directly.
    if (m_selected.isEmpty())
        return;
    if (m_onFilesSelected)
        m_onFilesSelected(chosenFiles());
}

QString FileBrowserForAttachment::bodyState() const
{
    switch (m_body->currentIndex()) {
    case 0:
        return u"list"_s;
    case 1:
        // One page serves both states, so its index alone cannot tell them apart.
        return m_listingRead.isNotRead() ? u"notRead"_s : u"loading"_s;
    default:
        return u"empty"_s;
    }
}

QString FileBrowserForAttachment::failureText() const
{
    return m_listingRead.reason();
}

QAbstractButton *FileBrowserForAttachment::retryButton() const
{
    return m_listingState->retryButton();
}

void FileBrowserForAttachment::renderPathBar()
{
    // Deletion is deferred because a click on one of these buttons leads here through
    // navigateToComponent(). The loop below meets them again as layout items, where a second
    // deleteLater() has no further effect.
    for (QAbstractButton *button : std::as_const(m_pathButtons))
        button->deleteLater();
    m_pathButtons.clear();
    // Everything after the house and before the closing stretch goes.
    while (m_pathRow->count() > 2) {
        // Index 1 is the item right after the house, so taking it repeatedly empties the middle.
        // takeAt() hands the item over to the caller, hence the delete.
        QLayoutItem *item = m_pathRow->takeAt(1);
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    QWidget *host = m_pathRow->parentWidget();
    for (qsizetype i = 0; i < m_currentPath.size(); ++i) {
        // Inserting before the last item keeps the stretch at the end: house, chevron, "docs",
        // chevron, "api", stretch.
        const qsizetype at = m_pathRow->count() - 1;
        m_pathRow->insertWidget(at, new IconView(u"chevron.right"_s, 10, AppTheme::textTertiary(), host));
        const bool last = i == m_currentPath.size() - 1;
        auto *button = new TextButton(m_currentPath.at(i), Fonts::system(14, QFont::Medium),
                                      last ? AppTheme::textPrimary() : AppTheme::textSecondary(), host);
        connect(button, &QAbstractButton::clicked, this, [this, i] { navigateToComponent(i); });
        m_pathRow->insertWidget(at + 1, button);
        m_pathButtons.append(button);
    }
    // At the root the whole bar goes, the house included.
    m_pathBar->setVisible(!m_currentPath.isEmpty());
}

void FileBrowserForAttachment::renderListing()
{
    for (FileRowForAttachment *row : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(row);
        // A click on a folder row leads here while that row is still delivering its signal, so it
        // cannot be deleted at once. Hiding it keeps it from showing until then.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // Tested before the entries, so a failed repeat read shows its reason even if an older listing
    // of the folder is still held.
    if (m_listingRead.isNotRead()) {
        m_listingState->setState(m_listingRead);
        m_body->setCurrentIndex(1);
        return;
    }
    // Only the entries of the folder the path bar names; until they are read, none. Without an
    // environment nothing is read, and there is nothing to list.
    const QList<EnvironmentFile> *entries = listedEntries();
    if (!entries) {
        m_listingState->setState(ReadState::loading());
        m_body->setCurrentIndex(m_environmentId ? 1 : 2);
        return;
    }
    // In the order of the Files screen: folders first, each group by name without regard to case.
    QList<EnvironmentFile> files = *entries;
    FileTree::sortFileItems(files);
    if (files.isEmpty()) {
        m_body->setCurrentIndex(2);
        return;
    }
    QWidget *host = m_rowsLayout->parentWidget();
    for (const EnvironmentFile &file : files) {
        // The tick comes from m_selected, so a folder entered again shows its chosen files as
        // ticked. The file is captured by value because the sorted list ends with this call.
        auto *row = new FileRowForAttachment(file, m_selected.contains(file.path),
                                             [this, file] { handleTap(file); }, host);
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        m_rows.append(row);
    }
    m_body->setCurrentIndex(0);
}

void FileBrowserForAttachment::renderAttach()
{
    const int count = selectedCount();
    m_attach->setText(L("Attach (%lld)", {count}));
    m_attach->setEnabled(count > 0);
    m_attach->setColor(count > 0 ? AppTheme::accent() : AppTheme::textTertiary());
    // The label's width varies with the count, so the layout has to ask for the size again.
    m_attach->updateGeometry();
}

void FileBrowserForAttachment::keyPressEvent(QKeyEvent *event)
{
    // Backspace goes one folder up, as in the desktop's own file dialogs.
    if (event->key() == Qt::Key_Backspace && !m_currentPath.isEmpty()) {
        // From one folder deep the way up is the root. From "docs", "api", "v2" the index is 3 - 2
        // = 1, which keeps "docs", "api".
        if (m_currentPath.size() == 1)
            navigateHome();
        else
            navigateToComponent(m_currentPath.size() - 2);
        return;
    }
    // Return and the keypad's Enter are separate keys in Qt. The single & binds tighter than &&,
    // so the modifier test stands as its own condition.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() & Qt::ControlModifier) {
        attachSelected();
        return;
    }
    Screen::keyPressEvent(event);
}

} // namespace brevanto
