/*
 * Checks how file listings become the rows of a tree: sorted, flattened through open folders,
 * narrowed by a search, and cleared of removed or nameless entries. It also covers the names given
 * to copies, the date, size and kind texts, and the values a preview derives from a path. Small
 * helpers build entries from short strings and turn results back into string lists, so a
 * comparison checks order as well as content. The tests share no state: each one builds its own
 * objects, and the table-driven ones do so again for each row.
 */
#include "files/FileLabels.h"
#include "service/FolderNames.h"
#include "files/FilePreviewSource.h"
#include "files/FileSelection.h"
#include "files/FileTree.h"

#include <QTest>

using namespace brevanto;

namespace {

// The timestamp is the same for each entry and the size is left alone, so a test that sorts by
// date or size has to set those fields itself.
EnvironmentFile entry(const QString &path, bool folder = false)
{
    EnvironmentFile file;
    file.path = path;
    file.type = folder ? QStringLiteral("directory") : QStringLiteral("file");
    file.lastModified = QStringLiteral("2026-01-01T00:00:00Z");
    return file;
}

// "d:name" is a folder, anything else a file.
QList<EnvironmentFile> entries(const QStringList &specs)
{
    QList<EnvironmentFile> out;
    // Cutting two characters turns "d:src/lib" into the folder "src/lib". A bare "d:" becomes a
    // folder with an empty path, which the test for nameless entries relies on.
    for (const QString &spec : specs)
        out.append(spec.startsWith(QLatin1String("d:")) ? entry(spec.mid(2), true) : entry(spec));
    return out;
}

QStringList pathsOf(const QList<EnvironmentFile> &files)
{
    QStringList out;
    for (const EnvironmentFile &file : files)
        out.append(file.path);
    return out;
}

// Indents each path by two spaces per level, so one string checks both depth and path:
// "src/main.py" at depth 1 becomes "  src/main.py". The search test also uses the leading space to
// tell nested rows from root rows.
QStringList rowsOf(const QList<FileListItem> &items)
{
    QStringList out;
    for (const FileListItem &item : items)
        out.append(QString(item.depth * 2, QLatin1Char(' ')) + item.fullPath);
    return out;
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot ending in _data is not a test of
// its own: it fills the table for the slot of the same name, which then runs once per row.
class FileTreeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sortOrder_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("sorted");
        // By name alone "a.txt" would come first; the folder has to win before names are compared.
        QTest::newRow("folder before file") << QStringList{"a.txt", "d:b"} << QStringList{"b", "a.txt"};
        QTest::newRow("letter case ignored") << QStringList{"Zeta", "alpha", "Beta"} << QStringList{"alpha", "Beta", "Zeta"};
        // A comparison character by character would give file1, file10, file2, because '1' sorts
        // before '2'.
        QTest::newRow("numbers in natural order") << QStringList{"file10", "file2", "file1"}
                                                  << QStringList{"file1", "file2", "file10"};
        // Names that differ only in letter case count as equal and must keep their incoming order,
        // so the sort has to be stable. This row and the next list the pair in opposite orders; a
        // tie-break on the exact spelling would fail one of them.
        QTest::newRow("equal names keep the service's order") << QStringList{"readme", "README", "a"}
                                                              << QStringList{"a", "readme", "README"};
        QTest::newRow("equal names other way round") << QStringList{"README", "readme"} << QStringList{"README", "readme"};
        QTest::newRow("names of nested paths") << QStringList{"src/zz.py", "src/aa.py", "d:src/lib"}
                                               << QStringList{"src/lib", "src/aa.py", "src/zz.py"};
        // Case is ignored within both groups: a case-sensitive sort would put "C" before "b" and
        // "B.txt" before "a.txt".
        QTest::newRow("folders sorted among themselves") << QStringList{"d:C", "B.txt", "d:b", "a.txt"}
                                                         << QStringList{"b", "C", "a.txt", "B.txt"};
    }
    void sortOrder()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, sorted);
        QList<EnvironmentFile> files = entries(listed);
        // Sorts the list in place. Without an order argument the result must be by name,
        // ascending.
        FileTree::sortFileItems(files);
        QCOMPARE(pathsOf(files), sorted);
    }

    // Every column sorts both ways; folders stay on top and ties fall back to the name.
    void sortByColumn_data()
    {
        // The column travels through the table as an int and is cast back to the enum in the test.
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("sorted");
        using C = FileSortOrder::Column;
        // b.txt: 300 bytes, Mar 3; a.PDF: 10 bytes, Mar 1; c.txt: 300 bytes, Mar 2; folder z.
        QTest::newRow("name down") << int(C::name) << false << QStringList{"z", "c.txt", "b.txt", "a.PDF"};
        // Dates are Mar 1, Mar 2, Mar 3 going down the files; the folder stays on top although its
        // own date is the earliest, 2026-01-01.
        QTest::newRow("date up") << int(C::dateModified) << true << QStringList{"z", "a.PDF", "c.txt", "b.txt"};
        QTest::newRow("date down") << int(C::dateModified) << false << QStringList{"z", "b.txt", "c.txt", "a.PDF"};
        QTest::newRow("size up, ties by name") << int(C::size) << true << QStringList{"z", "a.PDF", "b.txt", "c.txt"};
        // The direction turns the sizes round but not the tie-break: b.txt and c.txt both have 300
        // bytes and stay in ascending name order. Reversing the ascending result would wrongly
        // give c.txt before b.txt.
        QTest::newRow("size down") << int(C::size) << false << QStringList{"z", "b.txt", "c.txt", "a.PDF"};
        QTest::newRow("kind up") << int(C::kind) << true << QStringList{"z", "a.PDF", "b.txt", "c.txt"};
        // TXT now comes before PDF, while the two TXT files again stay in ascending name order.
        QTest::newRow("kind down") << int(C::kind) << false << QStringList{"z", "b.txt", "c.txt", "a.PDF"};
    }
    void sortByColumn()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, sorted);
        // The positions matter below: indexes 0, 1 and 3 are the files that get sizes and dates,
        // and index 2 is the folder that is later taken out.
        QList<EnvironmentFile> files = entries({"b.txt", "a.PDF", "d:z", "c.txt"});
        files[0].size = 300;
        files[0].lastModified = QStringLiteral("2026-03-03T00:00:00Z");
        files[1].size = 10;
        // This timestamp carries a fraction of a second and the others do not, so the date order
        // has to hold across both forms.
        files[1].lastModified = QStringLiteral("2026-03-01T00:00:00.500Z");
        files[3].size = 300;
        files[3].lastModified = QStringLiteral("2026-03-02T00:00:00Z");
        const FileSortOrder order{FileSortOrder::Column(column), ascending};
        // Sorts a copy, so that the tree below still receives the entries in their unsorted order.
        QList<EnvironmentFile> list = files;
        FileTree::sortFileItems(list, order);
        QCOMPARE(pathsOf(list), sorted);
        // The tree orders its root and every loaded folder the same way, and again on a change.
        FileTree tree;
        tree.setFiles(files);
        tree.setExpanded(QStringLiteral("z"), true);
        QList<EnvironmentFile> inside = files;
        // Takes out the folder "z" itself, leaving the three files that become its children.
        inside.removeAt(2);
        for (EnvironmentFile &file : inside)
            file.path = QStringLiteral("z/") + file.path;
        tree.setChildren(QStringLiteral("z"), inside);
        // Set only after the root and the children are in place, so the tree has to sort again
        // what it already holds, not just listings that arrive later.
        tree.setSortOrder(order);
        // Each expected order starts with "z", so mid(1) is the files alone. They appear twice:
        // indented below the open folder, then at the root. For "name down" that gives z, z/c.txt,
        // z/b.txt, z/a.PDF, c.txt, b.txt, a.PDF.
        QStringList expected{"z"};
        for (const QString &name : sorted.mid(1))
            expected << QStringLiteral("  z/") + name;
        expected << sorted.mid(1);
        QCOMPARE(rowsOf(tree.visibleItems()), expected);
        // Clicking the column that is already sorted flips its direction. This line also fixes the
        // default order as name ascending, since one click on the name turns it to descending.
        QCOMPARE(FileSortOrder().clicked(FileSortOrder::Column::name), (FileSortOrder{FileSortOrder::Column::name, false}));
        QCOMPARE(order.clicked(FileSortOrder::Column(column)).ascending, !ascending);
    }

    void flatteningFollowsOpenFolders()
    {
        FileTree tree;
        tree.setFiles(entries({"z.txt", "d:src", "d:docs"}));
        // Opening and loading work in either order: "src" is opened before its children arrive,
        // while "docs" below is loaded first and opened later.
        tree.setExpanded(QStringLiteral("src"), true);
        tree.setChildren(QStringLiteral("src"), entries({"src/main.py", "d:src/lib"}));
        tree.setExpanded(QStringLiteral("src/lib"), true);
        // The service may list bare names below a folder: the key is built from names alone.
        tree.setChildren(QStringLiteral("src/lib"), entries({"util.py"}));
        // Loaded but closed: its entries stay out of view.
        tree.setChildren(QStringLiteral("docs"), entries({"docs/a.md"}));
        QCOMPARE(rowsOf(tree.visibleItems()),
                 (QStringList{"docs", "src", "  src/lib", "    src/lib/util.py", "  src/main.py", "z.txt"}));
        // The index counts visible rows from zero: docs is 0, src 1, src/lib 2 and util.py 3. It
        // therefore changes whenever a folder above opens or closes.
        QCOMPARE(tree.indexOf(QStringLiteral("src/lib/util.py")), 3);
        tree.setExpanded(QStringLiteral("docs"), true);
        // Closing "src" also hides what lies deeper, even though "src/lib" was never closed
        // itself.
        tree.setExpanded(QStringLiteral("src"), false);
        QCOMPARE(rowsOf(tree.visibleItems()), (QStringList{"docs", "  docs/a.md", "src", "z.txt"}));
        // A path that is not among the visible rows gives -1, although the tree has seen the
        // entry.
        QCOMPARE(tree.indexOf(QStringLiteral("src/lib")), -1);
        // Goes further than closing: the loaded children are dropped as well, so a folder has to
        // be loaded again before it can show its contents.
        tree.collapseAll();
        QVERIFY(!tree.hasChildren(QStringLiteral("docs")));
        QCOMPARE(rowsOf(tree.visibleItems()), (QStringList{"docs", "src", "z.txt"}));
    }

    void searchCoversEveryShownEntry_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("none") << "" << QStringList{"src", "  src/lib", "    src/lib/guide.md", "  src/app.py", "Notes.md", "read me.txt"};
        // The names guide.md and app.py do not contain the text; they stay because the folder
        // above them matches.
        QTest::newRow("folder shows its open contents") << "SRC" << QStringList{"src", "  src/lib", "    src/lib/guide.md", "  src/app.py"};
        // Folders on the way to a match stay visible even if they do not match, so the found row
        // keeps its place in the tree. The sibling app.py goes.
        QTest::newRow("a nested entry is found under its folders")
            << "guide" << QStringList{"src", "  src/lib", "    src/lib/guide.md"};
        // "src/lib" disappears here, since neither it nor its contents match.
        QTest::newRow("a nested file alone") << "app" << QStringList{"src", "  src/app.py"};
        QTest::newRow("not inside a closed folder") << "hidden" << QStringList{};
        // The search text is not trimmed. If it were, a single space would count as no search and
        // bring back the whole list.
        QTest::newRow("one space") << " " << QStringList{"read me.txt"};
        QTest::newRow("any letter case") << "notes" << QStringList{"Notes.md"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void searchCoversEveryShownEntry()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, rows);
        FileTree tree;
        tree.setFiles(entries({"Notes.md", "d:src", "read me.txt", "d:docs"}));
        tree.setExpanded(QStringLiteral("src"), true);
        tree.setChildren(QStringLiteral("src"), entries({"src/app.py", "d:src/lib"}));
        tree.setExpanded(QStringLiteral("src/lib"), true);
        tree.setChildren(QStringLiteral("src/lib"), entries({"src/lib/guide.md"}));
        // Loaded, then closed: what it holds is not on screen, so the search does not show it.
        tree.setChildren(QStringLiteral("docs"), entries({"docs/hidden.txt"}));
        tree.setSearchText(search);
        // The closed folder "docs" shows only without a search, and as a folder it sorts to the
        // very top. The table leaves it out of its first row, so it is added here.
        if (search.isEmpty())
            rows.insert(0, QStringLiteral("docs"));
        QCOMPARE(rowsOf(tree.visibleItems()), rows);
        QStringList roots;
        for (const QString &row : rows) {
            // Rows without indentation are the root entries, and filteredFiles() must return just
            // those, including a folder such as "src" that stays only because of a match inside
            // it.
            if (!row.startsWith(QLatin1Char(' ')))
                roots.append(row);
        }
        QStringList filtered = pathsOf(tree.filteredFiles());
        // Both lists are put in the same order, so this comparison is about which entries remain
        // and not about how they are sorted.
        filtered.sort(Qt::CaseInsensitive);
        roots.sort(Qt::CaseInsensitive);
        QCOMPARE(filtered, roots);
    }

    // Entries that name no file ("/", "" or "//") once made an opened row list itself again
    // and again until the stack ran out.
    void entriesWithoutANameAreSkipped()
    {
        FileTree tree;
        // The folder specs turn into the paths "/", "" and "//". Only "a.txt" has a name to show.
        const QList<EnvironmentFile> listing = entries({"d:/", "d:", "d://", "a.txt"});
        tree.setFiles(listing);
        // Opening such a row asks for the folder "", which is the root: the same listing again.
        tree.setExpanded(QString(), true);
        tree.setChildren(QString(), listing);
        QCOMPARE(rowsOf(tree.visibleItems()), QStringList{"a.txt"});
        // What is counted is what the rows show, with a search and without.
        QCOMPARE(pathsOf(tree.filteredFiles()), QStringList{"a.txt"});
        QCOMPARE(pathsOf(tree.files()), QStringList{"a.txt"});
        tree.setSearchText(QStringLiteral("a"));
        QCOMPARE(rowsOf(tree.visibleItems()), QStringList{"a.txt"});
        QCOMPARE(pathsOf(tree.filteredFiles()), QStringList{"a.txt"});
    }

    void removedEntriesLeaveEveryListing()
    {
        FileTree tree;
        tree.setFiles(entries({"d:docs", "guide.md"}));
        tree.setExpanded(QStringLiteral("docs"), true);
        tree.setChildren(QStringLiteral("docs"), entries({"docs/guide.md", "docs/b.md"}));
        // Removal goes by the full path, so the root file that is also called guide.md has to
        // stay.
        QVERIFY(tree.removeEntry(QStringLiteral("docs/guide.md")));
        QCOMPARE(rowsOf(tree.visibleItems()), (QStringList{"docs", "  docs/b.md", "guide.md"}));
        QVERIFY(tree.removeEntry(QStringLiteral("guide.md")));
        QCOMPARE(rowsOf(tree.visibleItems()), (QStringList{"docs", "  docs/b.md"}));
        // The return value tells whether an entry was found; an unknown path gives false.
        QVERIFY(!tree.removeEntry(QStringLiteral("nothing.md")));
    }

    // The text occurs only in the folder part of the paths, not in "a.txt" or "b.txt", so the
    // match has to look at the path as well as the last name.
    void searchOnSharedPrefixKeepsEverything()
    {
        FileTree tree;
        tree.setFiles(entries({"work/a.txt", "work/b.txt"}));
        tree.setSearchText(QStringLiteral("work"));
        QCOMPARE(tree.visibleItems().size(), 2);
        QCOMPARE(pathsOf(tree.filteredFiles()), (QStringList{"work/a.txt", "work/b.txt"}));
    }

    // The suffix goes before the last extension. A stem ending in " copy" becomes " copy 2", one
    // ending in " copy N" counts on to N + 1, and other stems simply gain " copy".
    void copyNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("copy");
        QTest::newRow("plain") << "a.txt" << "a copy.txt";
        QTest::newRow("copy") << "a copy.txt" << "a copy 2.txt";
        QTest::newRow("numbered") << "a copy 2.txt" << "a copy 3.txt";
        // The digits are read as a number, so 007 becomes 8 and the leading zeros are lost.
        QTest::newRow("leading zeros") << "notes copy 007.md" << "notes copy 8.md";
        QTest::newRow("two dots") << "archive.tar.gz" << "archive.tar copy.gz";
        QTest::newRow("no extension") << "Makefile" << "Makefile copy";
        QTest::newRow("no extension copy") << "Makefile copy" << "Makefile copy 2";
        QTest::newRow("nine to ten") << "Makefile copy 9" << "Makefile copy 10";
        // A dot at the very start does not begin an extension; otherwise the result would be "
        // copy.env".
        QTest::newRow("hidden file") << ".env" << ".env copy";
        // Only the lower-case word counts as the copy mark, so "Copy" is taken as part of the
        // name.
        QTest::newRow("capital Copy") << "a Copy.txt" << "a Copy copy.txt";
        // Without a space and a name in front of it, "copy" is the name itself and not a mark.
        QTest::newRow("copy alone") << "copy.txt" << "copy copy.txt";
        // The number does not fit in 64 bits. It is then treated as part of the name and a new "
        // copy" is appended.
        QTest::newRow("number too large") << "a copy 99999999999999999999.txt" << "a copy 99999999999999999999 copy.txt";
        // The largest signed 64-bit number can still be read, but adding one would overflow, so it
        // is handled like a number that is too large.
        QTest::newRow("largest number") << "a copy 9223372036854775807" << "a copy 9223372036854775807 copy";
        // U+0663 is a digit in Unicode, yet only the digits 0 to 9 count as a copy number.
        QTest::newRow("digits of another script") << "a copy \u0663" << "a copy \u0663 copy";
        // Half of a surrogate pair is not valid text on its own. It must pass through unchanged
        // and must not keep the number from being counted on from 2 to 3.
        QTest::newRow("unpaired surrogate in the name") << QString(QChar(0xD83D)) + "a copy 2.txt" << QString(QChar(0xD83D)) + "a copy 3.txt";
    }
    void copyNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, copy);
        QCOMPARE(fileLabels::makeCopyName(name), copy);
    }

    void secondDuplicateTakesAFreeName()
    {
        FolderNames taken;
        for (const char *name : {"a.txt", "a copy.txt", "a copy 2.txt"})
            taken.add(QString::fromUtf8(name));
        // "a copy.txt" and "a copy 2.txt" are both taken, so the count goes on to 3. The copies of
        // "a.txt" have no effect on "b.txt" in the next check.
        QCOMPARE(fileLabels::firstFreeCopyName(QStringLiteral("a.txt"), taken), QStringLiteral("a copy 3.txt"));
        QCOMPARE(fileLabels::firstFreeCopyName(QStringLiteral("b.txt"), taken), QStringLiteral("b copy.txt"));
    }

    // "Keep Both" and attachments: the name a file takes beside one of the same name.
    void keepBothNames_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("free");
        // Unlike a duplicate, a file keeps its name unchanged when nothing in the folder has it.
        QTest::newRow("free stays") << QStringList{"b.txt"} << "a.txt" << "a.txt";
        // The existing file counts as the first, so numbering starts at 2.
        QTest::newRow("taken") << QStringList{"notes.txt"} << "notes.txt" << "notes 2.txt";
        QTest::newRow("counts on past taken numbers") << QStringList{"notes.txt", "notes 2.txt", "notes 3.txt"} << "notes.txt"
                                                      << "notes 4.txt";
        // A number in the name is the name's own: "report 2025.pdf" would read as another year.
        QTest::newRow("a number in the name stays") << QStringList{"report 2024.pdf"} << "report 2024.pdf"
                                                    << "report 2024 2.pdf";
        QTest::newRow("no extension") << QStringList{"Makefile"} << "Makefile" << "Makefile 2";
        QTest::newRow("hidden file") << QStringList{".env"} << ".env" << ".env 2";
        QTest::newRow("last extension only") << QStringList{"a.tar.gz"} << "a.tar.gz" << "a.tar 2.gz";
        QTest::newRow("accents composed either way") << QStringList{QString::fromUtf8("résumé.txt")}
                                                     << QString::fromUtf8("résumé.txt")
                                                     << QString::fromUtf8("résumé 2.txt");
        // In this table a trailing slash marks a folder. Files and folders share one set of names,
        // so a file cannot take the name of a folder either.
        QTest::newRow("taken by a folder") << QStringList{"docs/"} << "docs" << "docs 2";
    }
    void keepBothNames()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QFETCH(QString, free);
        QList<EnvironmentFile> entries;
        for (const QString &entry : taken) {
            EnvironmentFile file;
            // The entries carry full paths while freeName() gets a bare name, so the set has to be
            // built from the last part of each path.
            file.path = QStringLiteral("folder/") + (entry.endsWith(QLatin1Char('/')) ? entry.chopped(1) : entry);
            file.type = entry.endsWith(QLatin1Char('/')) ? QStringLiteral("directory") : QStringLiteral("file");
            entries.append(file);
        }
        const FolderNames names(entries);
        QCOMPARE(names.freeName(name), free);
        // True only for the row that lists "docs/"; a name taken by a file, or not taken, must
        // give false.
        QCOMPARE(names.isFolder(name), taken.contains(name + QLatin1Char('/')));
    }

    void dateLabels_data()
    {
        QTest::addColumn<QString>("lastModified");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("label");
        // "Now" is 2026-03-10 12:00 in UTC.
        QTest::newRow("today at midnight") << "2026-03-10T00:00:00Z" << "en_US" << "Today, 00:00";
        // The calendar day decides, not the time elapsed: this is only 12 hours and 1 minute
        // before "now", yet it already reads as yesterday.
        QTest::newRow("yesterday at 23:59") << "2026-03-09T23:59:00Z" << "en_US" << "Yesterday, 23:59";
        QTest::newRow("with a fraction") << "2026-03-10T08:05:00.250Z" << "en_US" << "Today, 08:05";
        QTest::newRow("older") << "2026-03-01T10:00:00Z" << "en_US" << "Mar 1, 2026";
        // Only the month name follows the locale; the order of month, day and year and the comma
        // stay as they are.
        QTest::newRow("older, other locale") << "2026-03-01T10:00:00Z" << "de_DE" << "März 1, 2026";
        // 01:00 at an offset of +02:00 is 23:00 UTC on the day before, so the offset must be
        // applied before the day is chosen.
        QTest::newRow("offset moves the day") << "2026-03-10T01:00:00+02:00" << "en_US" << "Yesterday, 23:00";
        // Text that is not a timestamp gives an empty label.
        QTest::newRow("unparseable") << "yesterday" << "en_US" << "";
    }
    void dateLabels()
    {
        QFETCH(QString, lastModified);
        QFETCH(QString, locale);
        QFETCH(QString, label);
        // The current time is passed in, so the results do not depend on the day the test runs.
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc());
        QCOMPARE(fileLabels::modifiedText(lastModified, now, QLocale(locale)), label);
    }

    void sizesAndKinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("kindText");
        // A folder shows dashes whatever size is reported for it, here 4096.
        QTest::newRow("folder") << "src" << true << qint64(4096) << "--" << "Folder";
        // Units are powers of 1000: 1500000 / 1000000 gives 1.5, where 1024 * 1024 would give
        // about 1.4.
        QTest::newRow("pdf in capitals") << "REPORT.Pdf" << false << qint64(1500000) << "1.5 MB" << "PDF";
        QTest::newRow("no extension") << "Makefile" << false << qint64(0) << "Zero KB" << "";
        QTest::newRow("one byte") << "a.txt" << false << qint64(1) << "1 byte" << "TXT";
        // The last size still shown in bytes. Kilobytes appear without decimals, as in the next
        // row, where 12345 becomes 12 KB.
        QTest::newRow("bytes") << "a.txt" << false << qint64(999) << "999 bytes" << "TXT";
        QTest::newRow("kilobytes") << "a.png" << false << qint64(12345) << "12 KB" << "PNG";
    }
    void sizesAndKinds()
    {
        QFETCH(QString, path);
        QFETCH(bool, folder);
        QFETCH(qint64, size);
        QFETCH(QString, sizeText);
        QFETCH(QString, kindText);
        EnvironmentFile file = entry(path, folder);
        file.size = size;
        QCOMPARE(fileLabels::sizeText(file), sizeText);
        QCOMPARE(fileLabels::kindText(file), kindText);
    }

    void previewSourceValues_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("downloadPath"); // "-" for none
        QTest::addColumn<QString>("basePath");     // "-" for none
        // An environment file keeps its path for the download as listed, while the base path is
        // relative to the workspace.
        QTest::newRow("environment file, absolute") << "env" << "/workspace/docs/a.md" << "a.md" << "md"
                                                    << "/workspace/docs/a.md" << "docs";
        // For a created file the workspace prefix is removed, with or without a slash before it.
        // Nothing but the name is left here, so there is no base path.
        QTest::newRow("created file under workspace") << "created" << "workspace/a.md" << "a.md" << "md" << "a.md" << "-";
        QTest::newRow("created file, nested") << "created" << "/workspace/docs/guide/intro.md" << "intro.md" << "md"
                                              << "docs/guide/intro.md" << "docs/guide";
        // Only one leading slash is removed, which leaves "/x". The part before its last slash is
        // empty, and that counts as a base path that is present but empty, not as none.
        QTest::newRow("double slash") << "created" << "//x" << "x" << "" << "/x" << "";
        // The prefix is removed once; the second "workspace" is a real folder and stays in both
        // paths.
        QTest::newRow("workspace twice") << "created" << "workspace/workspace/x" << "x" << "" << "workspace/x" << "workspace";
        QTest::newRow("top file") << "created" << "/README.md" << "README.md" << "md" << "README.md" << "-";
        QTest::newRow("attachment without path") << "attachment" << "" << "photo.PNG" << "png" << "-" << "-";
        QTest::newRow("attachment with path") << "attachment" << "/workspace/uploads/photo.PNG" << "photo.PNG" << "png"
                                              << "uploads/photo.PNG" << "uploads";
        // The name has no extension, so it comes from the format passed with the data, "PNG", in
        // lower case.
        QTest::newRow("direct data") << "direct" << "" << "chart" << "png" << "-" << "-";
    }
    void previewSourceValues()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, extension);
        QFETCH(QString, downloadPath);
        QFETCH(QString, basePath);
        // Empty until one of the branches below fills it. The last branch has no condition, so
        // there is a value by the time it is dereferenced.
        std::optional<FilePreviewSource> source;
        if (kind == QLatin1String("env")) {
            source = FilePreviewSource::environmentFile(entry(path), QStringLiteral("E"));
        } else if (kind == QLatin1String("created")) {
            source = FilePreviewSource::createdFile(CreatedFile{QStringLiteral("id"), path, QStringLiteral("created")},
                                                    QStringLiteral("E"));
        } else if (kind == QLatin1String("attachment")) {
            MessageAttachment attachment;
            attachment.id = QStringLiteral("att");
            attachment.name = fileName;
            // For the row without a path the field stays unset, which is different from setting it
            // to an empty string.
            if (!path.isEmpty())
                attachment.workspacePath = path;
            source = FilePreviewSource::attachment(attachment, std::nullopt);
        } else {
            source = FilePreviewSource::directData(fileName, QByteArray("x"), QStringLiteral("PNG"));
        }
        QCOMPARE(source->previewFileName(), fileName);
        QCOMPARE(source->previewExtension(), extension);
        // "-" stands for a missing value, so an expected empty string means that the value exists
        // and is empty.
        QCOMPARE(source->previewFilePath().value_or(QStringLiteral("-")), downloadPath);
        QCOMPARE(source->previewBasePath().value_or(QStringLiteral("-")), basePath);
    }

    void viewerByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("viewer");
        using V = FilePreviewSource::Viewer;
        QTest::newRow("pdf in capitals") << "REPORT.PDF" << int(V::pdf);
        QTest::newRow("markdown to the document view") << "notes.md" << int(V::markdown);
        QTest::newRow("markdown long") << "notes.markdown" << int(V::markdown);
        QTest::newRow("svg is an image") << "logo.svg" << int(V::image);
        QTest::newRow("office") << "sheet.XLSX" << int(V::quickLook);
        QTest::newRow("html") << "index.htm" << int(V::html);
        QTest::newRow("code") << "main.py" << int(V::text);
        // A missing extension and an unknown one, as in the next row, both lead to no viewer.
        QTest::newRow("no extension") << "Makefile" << int(V::unavailable);
        QTest::newRow("unknown") << "archive.zip" << int(V::unavailable);
    }
    void viewerByExtension()
    {
        QFETCH(QString, name);
        QFETCH(int, viewer);
        // The extension is taken from a source built from the name, so the rows in capitals cover
        // the lower-casing and the choice of viewer together.
        const FilePreviewSource source = FilePreviewSource::environmentFile(entry(name), QStringLiteral("E"));
        QCOMPARE(int(FilePreviewSource::viewerFor(source.previewExtension())), viewer);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(FileTreeTest)
#include "tst_file_tree.moc"
