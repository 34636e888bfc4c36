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
    const auto paintAt = [&](auto place) -> std::function<double()> {
        return [&, place] {
            bar->setValue(place());
            settle();
            return timed([&] { table->viewport()->repaint(); });
        };
    };
    const std::vector<double> paint
        = bench::bestInTurns(30, {paintAt([] { return 0; }), paintAt([&] { return bar->maximum(); })});
    const double top = paint[0];
    const double bottom = paint[1];
    std::printf("file table paint: %.2f ms at the bottom of %lld rows, %.2f ms at the top\n", bottom / 1e6,
                qint64(model->rowCount()), top / 1e6);
    return bottom / top;
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QApplication app(argc, argv);
    StyleSheet::install(app);
    bench::printRatio("file table paint bottom/top", tablePaintRatio());
    return 0;
}
