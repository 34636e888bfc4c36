// Prints "ratio file tree: X" (decoding a 20,000-entry workspace listed three levels deep,
// ordering, flattening it with every folder open and filling the table model, against ordering
// the same names alone with a numeric collator) and "ratio file search: Y" (one search keystroke
// over 20,000 root entries, rows and model included, against a bare contains loop over the names).
#include "BenchTiming.h"

#include "files/FileTableModel.h"
#include "files/FileTree.h"
#include "service/EnvironmentFile.h"

#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

using namespace brevanto;

namespace {

// The response for one folder: `files` holds its direct entries, so three levels take one listing
// per folder. An empty `folder` stands for the root.
QByteArray listing(const QString &folder, const QJsonArray &files)
{
    return QJsonDocument(QJsonObject{{"environmentId", "E"}, {"path", folder}, {"depth", 1}, {"files", files},
                                     {"count", files.size()}})
        .toJson(QJsonDocument::Compact);
}

// `path` is the full path from the root, so entries below the top must come with their folder's
// path in front.
QJsonObject entry(const QString &path, bool folder)
{
    return QJsonObject{{"path", path}, {"size", 1234}, {"lastModified", "2026-01-01T10:00:00.000Z"},
                       {"type", folder ? "directory" : "file"}};
}

// The number `i` keeps names apart when the same stem is drawn twice. Every third name ends in
// `.py`: 3 gives `.py`, while 4 and 5 give `.txt`.
QString name(QRandomGenerator &random, int i)
{
    static const char *stems[] = {"report", "Data", "notes", "image", "main", "Util", "test", "README"};
    return QStringLiteral("%1 %2.%3").arg(QLatin1String(stems[random.bounded(8)])).arg(i).arg(
        QLatin1String(i % 3 ? "txt" : "py"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The fixed seed gives the same names on each run of the program, so times are taken over the
    // same input.
    QRandomGenerator random(7);

    // 20 top folders, 20 folders in each, 49 files in each of those: 20,420 entries.
    struct Listed {
        QString folder;
        QByteArray bytes;
    };
    QList<Listed> listings;
    QStringList allNames;
    QJsonArray top;
    int counter = 0;
    for (int a = 0; a < 20; ++a) {
        const QString folderA = QStringLiteral("dir %1").arg(a);
        top.append(entry(folderA, true));
        allNames << folderA;
        QJsonArray second;
        for (int b = 0; b < 20; ++b) {
            const QString folderB = folderA + QStringLiteral("/sub %1").arg(b);
            second.append(entry(folderB, true));
            allNames << QStringLiteral("sub %1").arg(b);
            QJsonArray third;
            for (int c = 0; c < 49; ++c) {
                // `counter` runs on across the folders, so no two files in the tree share a name.
                const QString file = name(random, counter++);
                third.append(entry(folderB + QLatin1Char('/') + file, false));
                allNames << file;
            }
            listings.append({folderB, listing(folderB, third)});
        }
        // Added after the listings of its subfolders: "dir 0/sub 0" comes before "dir 0", and the
        // tree gets them in that order.
        listings.append({folderA, listing(folderA, second)});
    }
    // The root goes in front, so `setFiles` runs before the first `setChildren`.
    listings.prepend({QString(), listing(QString(), top)});

    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    // Digits compare as numbers: "sub 2" sorts before "sub 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const double reference = bench::bestOf(5, [&] {
        // A fresh copy for each run, since sorting in place would hand later runs a list already
        // in order.
        QStringList names = allNames;
        std::sort(names.begin(), names.end(), [&](const QString &x, const QString &y) { return collator.compare(x, y) < 0; });
    });

    qsizetype rows = 0;
    // Tree and model are built anew in each run, so no run profits from the last; the JSON bytes
    // were made beforehand and only their decoding is timed.
    const double ours = bench::bestOf(5, [&] {
        FileTree tree;
        for (const Listed &listed : std::as_const(listings)) {
            QList<EnvironmentFile> files = ListFilesResponse::fromJson(QJsonDocument::fromJson(listed.bytes).object()).files;
            if (listed.folder.isEmpty()) {
                tree.setFiles(std::move(files));
            } else {
                // Each folder is opened as its children are set, so the flattened rows reach the
                // files at the third level.
                tree.setExpanded(listed.folder, true);
                tree.setChildren(listed.folder, std::move(files));
            }
        }
        FileTableModel model;
        model.setRows(tree.visibleItems(), tree.expandedFolders(), tree.loadingFolders());
        rows = model.rowCount();
    });
    std::printf("file tree: %lld rows, %.1f ms (numeric collator sort of the names: %.1f ms)\n", qint64(rows),
                ours / 1e6, reference / 1e6);
    bench::printRatio("file tree", ours / reference);

    // Search: 20,000 entries at the top.
    QList<EnvironmentFile> flat;
    QStringList flatNames;
    for (int i = 0; i < 20000; ++i) {
        EnvironmentFile file;
        file.path = name(random, i);
        file.type = QStringLiteral("file");
        flat.append(file);
        flatNames.append(file.path);
    }
    FileTree searchTree;
    searchTree.setFiles(flat);
    FileTableModel searchModel;
    searchModel.setRows(searchTree.visibleItems(), {}, {});
    const QString keys[] = {QStringLiteral("re"), QStringLiteral("rep"), QStringLiteral("repo"), QStringLiteral("report 1")};
    qsizetype matches = 0;
    int turn = 0;
    // The keys take turns, so each call sets a text different from the one before. The time kept
    // is that of the fastest call, whichever key it had.
    const double keystroke = bench::bestOf(20, [&] {
        searchTree.setSearchText(keys[turn++ % 4]);
        searchModel.setRows(searchTree.visibleItems(), {}, {});
        matches = searchModel.rowCount();
    });
    // Back to the first key, so both loops go through the keys in the same order and the two
    // printed counts belong to the same key.
    turn = 0;
    qsizetype bare = 0;
    const double loop = bench::bestOf(20, [&] {
        const QString &q = keys[turn++ % 4];
        // Reset per call, so the count printed is that of the last key alone and not a sum over
        // the runs.
        bare = 0;
        for (const QString &n : std::as_const(flatNames))
            bare += n.contains(q, Qt::CaseInsensitive) ? 1 : 0;
    });
    std::printf("file search: %lld rows, %.2f ms (contains loop: %.2f ms, %lld)\n", qint64(matches), keystroke / 1e6,
                loop / 1e6, qint64(bare));
    bench::printRatio("file search", keystroke / loop);
    return 0;
}
