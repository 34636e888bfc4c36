// Prints "ratio file table paint bottom/top: X": one paint of the file table's visible rows in a
// listing of 20,000 entries, scrolled to the bottom, over the same paint scrolled to the top; the
// two take turns, best of 30 each. The rows find their entries as the file screens' rows do.
#include "BenchTiming.h"
#include "files/FileRowDelegate.h"
#include "files/FileTableModel.h"
#include "files/FileTableView.h"

#include "platform/ui/StyleSheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

using namespace brevanto;

namespace {

using bench::settle;
using bench::timed;

double tablePaintRatio()
{
    QList<FileListItem> items;
    items.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
        FileListItem item;
        item.file.path = QStringLiteral("logs/run %1 of the nightly build.txt").arg(i, 5, 10, QLatin1Char('0'));
        item.file.type = QStringLiteral("file");
        item.file.size = 1000 + i;
        item.file.lastModified = QStringLiteral("2026-01-01T10:00:00.000Z");
        item.fullPath = item.file.path;
        items.append(item);
    }
    QWidget window;
    window.resize(900, 700);
    auto *model = new FileTableModel(&window);
    model->setRows(items, {}, {});
    auto *table = new FileTableView(model, {}, &window);
    table->setGeometry(window.rect());
    // As the file screens give their rows what they show.
    FileRowDelegate::Host host;
    host.isSelected = [](const QString &) { return false; };
    host.isSelectMode = [] { return false; };
    host.isExpanded = [](const QString &) { return false; };
    host.entry = [model](const QString &fullPath) -> const EnvironmentFile * {
        const FileListItem *item = model->itemAt(model->rowOf(fullPath));
        return item ? &item->file : nullptr;
    };
    table->setItemDelegate(new FileRowDelegate(host, table));
    window.show();
    settle();
    QScrollBar *bar = table->verticalScrollBar();
    double top = 1e300;
    double bottom = 1e300;
    for (int run = 0; run < 30; ++run) {
        bar->setValue(0);
        settle();
        top = std::min(top, timed([&] { table->viewport()->repaint(); }));
        bar->setValue(bar->maximum());
        settle();
        bottom = std::min(bottom, timed([&] { table->viewport()->repaint(); }));
    }
    std::printf("file table paint: %.2f ms at the bottom of %lld rows, %.2f ms at the top\n", bottom / 1e6,
                qint64(model->rowCount()), top / 1e6);
    return bottom / top;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StyleSheet::install(app);
    std::printf("ratio file table paint bottom/top: %.2f\n", tablePaintRatio());
    return 0;
}
