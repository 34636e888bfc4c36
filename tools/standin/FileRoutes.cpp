/*
 * Keeps a workspace of files in memory for each pair of owner and environment, and answers
 * requests to list, download, upload, make, move and delete them. agentApi strips the path down to
 * what follows "files" and route() picks the action; both it and write() reach a workspace through
 * tree(), which creates it from the samples on first use. A workspace is a sorted map from full
 * path to entry, so folders are entries of their own and a subtree is found by path prefix. The
 * functions above the class methods make the sample contents; save() and restore() carry the
 * workspaces over, leaving out generated files.
 */
#include "FileRoutes.h"

#include "KeptParts.h"
#include "HostilePictures.h"

#include <QBuffer>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QUrlQuery>

namespace brevanto::standin {

namespace {

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

FileRoutes::Answer error(int status, const char *text)
{
    return {status, json(QJsonObject{{"error", text}})};
}

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Draws a vertical blend between the two colours under a checkerboard of 40-pixel squares and
// returns it encoded as PNG.
QByteArray png(int width, int height, QColor from, QColor to)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Runs from 0 in the first row to 1 in the last, for example 239/239 for a height of 240.
        // The max() keeps a picture of one row from dividing by zero.
        const double t = double(y) / std::max(height - 1, 1);
        const QColor row = QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                                            from.greenF() + (to.greenF() - from.greenF()) * t,
                                            from.blueF() + (to.blueF() - from.blueF()) * t);
        // Squares whose column and row numbers add up to an even number are lightened: at (10, 10)
        // the sum is 0 and the pixel is lighter, at (50, 10) it is 1 and the pixel keeps the row's
        // colour.
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x / 40 + y / 40) % 2 ? row.rgb() : row.lighter(115).rgb());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A photo as a phone writes it, `stored` as its sensor reads it; with `portrait` the pixels lie on
// their side (the scene's top at the left) and an EXIF orientation tag (6) says to turn them a
// quarter clockwise. The scene: warm sky above, a sun, green ground below.
QByteArray phonePhoto(QSize upright, bool portrait)
{
    QImage scene(upright, QImage::Format_RGB32);
    {
        // The painter lives in a block of its own so that it has finished with the scene before
        // the scene is rotated or saved.
        QPainter painter(&scene);
        QLinearGradient sky(0, 0, 0, upright.height());
        sky.setColorAt(0, QColor(250, 170, 80));
        sky.setColorAt(0.6, QColor(120, 170, 230));
        // The stops at 0.6 and 0.61 lie so close together that the blend reads as a horizon.
        sky.setColorAt(0.61, QColor(60, 140, 70));
        sky.setColorAt(1, QColor(30, 90, 40));
        painter.fillRect(scene.rect(), sky);
        painter.setBrush(QColor(255, 230, 120));
        painter.setPen(Qt::NoPen);
        const int sun = std::min(upright.width(), upright.height()) / 6;
        painter.drawEllipse(QPoint(upright.width() / 2, upright.height() / 4), sun, sun);
    }
    // A quarter turn anticlockwise: an upright scene of 6000 by 8000 is stored as 8000 by 6000.
    // The orientation tag added below asks the viewer for the opposite turn, so the two must
    // change together.
    const QImage stored = portrait ? scene.transformed(QTransform().rotate(-90)) : scene;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG", 90);
    if (!portrait)
        return jpeg;
    // EXIF (APP1) right after the start of the file: a big-endian TIFF header and one entry,
    // Orientation (0x0112), a SHORT of value 6.
    const QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01"
                                       "\x00\x06\x00\x00\x00\x00\x00\x00",
                                       26);
    // Both byte strings are built with explicit lengths because they contain zero bytes, at which
    // a conversion from a plain C string would stop.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The length field counts its own two bytes but not the FF E1 marker: 6 + 26 + 2 = 34, written
    // high byte first as 00 22.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    // The first two bytes are the JPEG start marker, which has to stay in front; the segment goes
    // between it and the rest.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// One map shared by all workspaces, empty until addLargePictures() fills it. tree() copies it into
// a workspace when it creates one, so existing workspaces do not gain pictures added later.
QMap<QString, QByteArray> &largePictures()
{
    static QMap<QString, QByteArray> pictures;
    return pictures;
}

// A small PDF written by hand, one line of text a page, so the stand-in needs no font engine.
QByteArray pdf(const QStringList &pages)
{
    // The position in this list fixes the object number: 1 is the catalog, 2 the page tree, 3 the
    // font, and then each page takes two. Page i is object 4 + 2i and its content 5 + 2i, so three
    // pages are 4, 6 and 8 with contents 5, 7 and 9. The references written below rely on this
    // order.
    QList<QByteArray> objects;
    const int pageCount = int(pages.size());
    QByteArray kids;
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    for (int i = 0; i < pageCount; ++i) {
        // The text is set between parentheses without escaping, so it has to be Latin-1 and free
        // of backslashes and unpaired parentheses.
        const QByteArray text = "BT /F1 28 Tf 72 720 Td (" + pages.at(i).toLatin1() + ") Tj ET";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                   "/Contents " + QByteArray::number(5 + 2 * i) + " 0 R >>";
        objects << "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream";
    }
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is written, as the cross-reference table needs the byte position
        // at which each object begins.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The table has one entry more than there are objects, for the free entry numbered 0: three
    // pages make nine objects and ten entries.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry has to be exactly 20 bytes, padding and the space before the newline included,
    // because readers find an entry by multiplying its number.
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Parts of a multipart body by name: (filename, bytes).
QHash<QString, std::pair<QString, QByteArray>> multipartParts(const QHttpServerRequest &request)
{
    QHash<QString, std::pair<QString, QByteArray>> parts;
    const QByteArray type = request.value("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return parts;
    // The 9 is the length of "boundary=". Everything after it is taken as the boundary, so it has
    // to be the last parameter and unquoted.
    const QByteArray boundary = "--" + type.mid(at + 9);
    const QByteArray body = request.body();
    qsizetype from = body.indexOf(boundary);
    while (from >= 0) {
        from += boundary.size();
        // Two dashes right after a boundary mark the end of the whole body.
        if (body.mid(from, 2) == "--")
            break;
        from += 2; // CR LF
        const qsizetype headEnd = body.indexOf("\r\n\r\n", from);
        const qsizetype next = body.indexOf("\r\n" + boundary, headEnd);
        // A part without the blank line after its head, or without a boundary behind it, ends the
        // reading; the parts found before it are kept.
        if (headEnd < 0 || next < 0)
            break;
        const QByteArray head = body.mid(from, headEnd - from);
        const QByteArray content = body.mid(headEnd + 4, next - headEnd - 4);
        // Reads a quoted parameter from the part's head, or gives an empty string. It is a plain
        // text search, and filename=" also contains name=", so name has to come first, as in:
        // form-data; name="file"; filename="a.txt".
        auto field = [&](const QByteArray &key) {
            const qsizetype start = head.indexOf(key + "=\"");
            if (start < 0)
                return QString();
            const qsizetype valueStart = start + key.size() + 2;
            return QString::fromUtf8(head.mid(valueStart, head.indexOf('"', valueStart) - valueStart));
        };
        parts.insert(field("name"), {field("filename"), content});
        // Skips the CR LF and lands on the next boundary, where the loop expects to start.
        from = next + 2;
    }
    return parts;
}

// With BREVANTO_STANDIN_BIG_FILES set, every workspace also holds files of the size agents leave
// behind: a log of 100 MB, a CSV of a million rows, a markdown handbook of 100 MB, a web page of
// 20 MB, a markdown listing of 100,000 lines, and a line of 10 KB of flags beside one of words,
// made once when first asked for.
const QMap<QString, QByteArray> &bigFiles()
{
    // The lambda runs on the first call only, so setting or clearing the variable after that has
    // no effect.
    static const QMap<QString, QByteArray> files = [] {
        QMap<QString, QByteArray> out;
        if (qEnvironmentVariableIsEmpty("BREVANTO_STANDIN_BIG_FILES"))
            return out;
        QByteArray log;
        // Reserving a little more than the target size spares the buffer repeated growth and
        // copying on the way to 100 MB.
        log.reserve(101 * 1000 * 1000);
        for (int line = 0; log.size() < 100 * 1000 * 1000; ++line) {
            log += "2026-01-10 09:";
            log += QByteArray::number(10 + line / 60000 % 50);
            log += ':';
            log += QByteArray::number(10 + line / 1000 % 50);
            log += line % 17 == 0 ? " WARN " : " INFO ";
            log += "[worker-";
            log += QByteArray::number(line % 8);
            log += "] request ";
            log += QByteArray::number(line);
            log += " served in ";
            log += QByteArray::number(line % 97);
            log += " ms from cache region eu-west\n";
        }
        log += "2026-01-10 23:59:59 INFO shutting down: the last line of the log\n";
        QByteArray csv("id,date,customer,amount\n");
        csv.reserve(9 * 1000 * 1000);
        for (int row = 1; row <= 1000000; ++row) {
            csv += QByteArray::number(row);
            csv += ",2026-01-";
            // The day runs from 10 to 28, so it has two digits and exists in January: row 20 gets
            // 10 + 1 = 11.
            csv += QByteArray::number(10 + row % 19);
            csv += ",c";
            csv += QByteArray::number(row % 4099);
            csv += ',';
            csv += QByteArray::number(row % 997);
            csv += '\n';
        }
        // A handbook of 100 MB in markdown: headings, paragraphs with bold words, code spans and
        // links, lists and code, a rule now and then.
        QByteArray markdown("# Operations handbook\n\n");
        markdown.reserve(101 * 1000 * 1000);
        for (int section = 0; markdown.size() < 100 * 1000 * 1000; ++section) {
            const QByteArray n = QByteArray::number(section);
            markdown += "## " + n + ". Service " + n + " and its rollout\n\nThe service **" + n
                + "** moved to the new cluster last week. Its owners checked the dashboards, the `deploy` job "
                  "and [the runbook](https://example.com/runbook/" + n + ") before they switched the traffic over."
                  "\n\n- drain the old nodes with `kubectl drain`\n- watch the **latency** panel for ten minutes\n"
                  "1. tag the release\n2. roll it out to one zone\n\n```bash\nkubectl rollout status deploy/service-"
                + n + "\ncurl -fsS https://service-" + n + ".internal/health\n```\n\n";
            // A rule after every fifth section, first after number 4 and then after 9.
            if (section % 5 == 4)
                markdown += "---\n\n";
        }
        markdown += "The last line of the handbook.\n";
        // A web page of 20 MB: paragraphs with links, and a picture and a style sheet at relative
        // addresses, which the preview points at the workspace.
        QByteArray page("<!doctype html><html><head><title>Status archive</title>"
                        "<link rel=\"stylesheet\" href=\"../site/css/site.css\"></head><body><h1>Status archive</h1>\n");
        page.reserve(21 * 1000 * 1000);
        for (int day = 0; page.size() < 20 * 1000 * 1000; ++day) {
            const QByteArray n = QByteArray::number(day);
            page += "<h2>Day " + n + "</h2>\n<p>Service " + n + " answered within its budget; see <a href=\"day-" + n
                + ".html\">the day's page</a> and <a href=\"https://example.com/status/" + n
                + "\">the status page</a>.</p>\n<p><img src=\"../site/img/chart.png\" alt=\"latency of day " + n
                + "\"></p>\n";
        }
        page += "<p>The last day of the archive.</p></body></html>\n";
        // A markdown file that is mostly one code block of 100,000 lines, to send to its end.
        QByteArray code("# Generated tables\n\nThe lookup tables the build generates, as one listing.\n\n```cpp\n");
        code.reserve(6 * 1000 * 1000);
        for (int line = 1; line <= 100000; ++line) {
            const QByteArray n = QByteArray::number(line);
            code += "static const Entry entry_" + n + "{" + n + ", \"unit_" + n + "\", " + QByteArray::number(line * 37 % 900)
                + "}; // line " + n + "\n";
        }
        code += "```\n\nThe last line after the listing.\n";
        // One line of 10 KB of flags (regional indicator pairs), and one of words beside it.
        QByteArray flags;
        const char *const countries[] = {"DE", "FR", "JP", "BR", "CA", "IN", "NG", "SE"};
        for (int flag = 0; flags.size() < 10 * 1000; ++flag) {
            // Each letter turns into its regional indicator: D is 3 after A and gives U+1F1E9, E
            // gives U+1F1EA, and the pair shows as one flag. An indicator takes four bytes in
            // UTF-8 and a flag eight, so the loop stops after 1250 flags at 10,000 bytes.
            for (const char letter : QByteArrayView(countries[flag % 8])) {
                const char32_t indicator = U'\U0001F1E6' + char32_t(letter - 'A');
                flags += QString::fromUcs4(&indicator, 1).toUtf8();
            }
        }
        flags += '\n';
        QByteArray words;
        for (int word = 0; words.size() < 10 * 1000; ++word)
            words += "word" + QByteArray::number(word % 97) + ' ';
        words += '\n';
        // The "big" folder has no entry in this map; addBigFiles() makes it through makeParents().
        out.insert(QStringLiteral("big/server-100mb.log"), log);
        out.insert(QStringLiteral("big/million-rows.csv"), csv);
        out.insert(QStringLiteral("big/handbook-100mb.md"), markdown);
        out.insert(QStringLiteral("big/status-20mb.html"), page);
        out.insert(QStringLiteral("big/code-100k-lines.md"), code);
        out.insert(QStringLiteral("big/flags-line.txt"), flags);
        out.insert(QStringLiteral("big/words-line.txt"), words);
        return out;
    }();
    return files;
}

// True if a whole segment is "." or "..": "a/../b" is caught, while a name such as "a..b" passes.
// An empty path, which stands for the workspace root, passes too.
bool unsafePath(const QString &path)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    return segments.contains(QStringLiteral("..")) || segments.contains(QStringLiteral("."));
}

} // namespace

Reply FileRoutes::agentApi(const StandinRequest &request)
{
    const QStringList &segments = request.segments;
    if (segments.value(0) != QLatin1String("environments") || segments.value(2) != QLatin1String("files"))
        return std::nullopt;
    // mid(3) drops the part up to "files", so
    // environments/env-standin/files/download/docs/guide.md reaches route() as download, docs,
    // guide.md.
    const Answer answer = route(request.http, request.user, segments.value(1), segments.mid(3));
    StandinAnswer out;
    out.status = answer.status;
    out.body = answer.body;
    out.contentType = answer.contentType;
    return out;
}

// tree() turns each entry with empty bytes into a folder, so a sample file needs at least one
// byte. It does not make parents for samples either, which is why each folder is listed here by
// hand.
QMap<QString, QByteArray> FileRoutes::sampleFiles()
{
    QMap<QString, QByteArray> files;
    // A folder is a path without content.
    files.insert(QStringLiteral("README.md"),
                 "# Sandbox workspace\n\nFiles your agents make land here.\n\n- **docs** holds notes\n"
                 "- **site** is a small web page\n- **reports** has a PDF\n\n```sh\nls /workspace\n```\n");
    files.insert(QStringLiteral("notes.txt"), "Remember to review the quarterly numbers.\n");
    files.insert(QStringLiteral("docs"), {});
    files.insert(QStringLiteral("docs/guide.md"), "# Guide\n\nSteps one by one.\n\n1. Read\n2. Write\n3. Ship\n");
    // The map sorts by character, so a listing gives "meeting notes 10.txt" before "meeting notes
    // 2.txt"; a client that wants them in number order has to sort them itself.
    files.insert(QStringLiteral("docs/meeting notes 2.txt"), "Agenda: budgets, hiring.\n");
    files.insert(QStringLiteral("docs/meeting notes 10.txt"), "Agenda: launch review.\n");
    files.insert(QStringLiteral("site"), {});
    // The page and its style sheet use relative addresses that lead to the entries below; renaming
    // one of those means changing the text here or in site.css.
    files.insert(QStringLiteral("site/index.html"),
                 "<!doctype html><html><head><title>Report</title><link rel=\"stylesheet\" href=\"css/site.css\">"
                 "</head><body><h1>Quarterly report</h1><p class=\"lead\">Made by an agent, shown with its own "
                 "styles and pictures.</p><img src=\"img/chart.png\" alt=\"chart\"><p><a href=\"https://example.com/\">"
                 "A link that opens in the browser</a></p></body></html>");
    files.insert(QStringLiteral("site/css"), {});
    files.insert(QStringLiteral("site/css/site.css"),
                 "h1 { color: #7cc4ff; letter-spacing: 0.5px; }\n.lead { color: #ffd479; font-size: 18px; }\n"
                 "body { border-top: 6px solid; border-image: url(\"../img/stripe.png\") 6 stretch; }\n");
    files.insert(QStringLiteral("site/img"), {});
    files.insert(QStringLiteral("site/img/chart.png"), png(480, 240, QColor(0x20, 0x60, 0xc0), QColor(0x60, 0xd0, 0x90)));
    files.insert(QStringLiteral("site/img/stripe.png"), png(12, 12, QColor(0xff, 0x80, 0x40), QColor(0xff, 0xd0, 0x40)));
    files.insert(QStringLiteral("images"), {});
    files.insert(QStringLiteral("images/photo.png"), png(1600, 1000, QColor(0x30, 0x30, 0x80), QColor(0xe0, 0x70, 0x40)));
    files.insert(QStringLiteral("reports"), {});
    files.insert(QStringLiteral("reports/summary.pdf"),
                 pdf({QStringLiteral("Summary - page 1"), QStringLiteral("Figures - page 2"),
                      QStringLiteral("Outlook - page 3")}));
    return files;
}

// Call this before a workspace is first used, since tree() copies the shared pictures only while
// creating one. It is costly: the 100-megapixel scan alone takes 400 MB of pixels while it is
// drawn.
void FileRoutes::addLargePictures()
{
    QMap<QString, QByteArray> &pictures = largePictures();
    pictures.insert(QStringLiteral("photos"), {});
    pictures.insert(QStringLiteral("photos/scan-100mp.png"),
                    png(10000, 10000, QColor(0x20, 0x40, 0x90), QColor(0xf0, 0xa0, 0x50)));
    // The size given is the upright one; the pixels are stored as 8000 by 6000 with the
    // orientation tag.
    for (int i = 1; i <= 3; ++i)
        pictures.insert(QStringLiteral("photos/IMG_400%1.jpg").arg(i), phonePhoto(QSize(6000, 8000), true));
    pictures.insert(QStringLiteral("photos/portrait.jpg"), phonePhoto(QSize(1512, 2016), true));
    // A scanner's pictures of 16 bits a channel (49 and 121 megapixels), and GIFs whose one pixel
    // stands on a canvas of 5000 and of 15000 pixels a side.
    pictures.insert(QStringLiteral("photos/scan-16bit-49mp.png"),
                    hostilePictures::deepPng(QSize(7000, 7000), QColor(0x40, 0x70, 0xa0)));
    pictures.insert(QStringLiteral("photos/scan-16bit-121mp.png"),
                    hostilePictures::deepPng(QSize(11000, 11000), QColor(0xa0, 0x60, 0x30)));
    pictures.insert(QStringLiteral("photos/canvas-5000.gif"), hostilePictures::gifCanvas(QSize(5000, 5000)));
    pictures.insert(QStringLiteral("photos/canvas-15000.gif"), hostilePictures::gifCanvas(QSize(15000, 15000)));
    // Pictures of 121 megapixels in small files whose decoders take far more than four bytes a
    // pixel: grey, palette, one-bit and interlaced PNGs, a BMP compressed by runs, and a
    // progressive JPEG (and one of 20 megapixels, which a thumbnail may read); and a chart drawn in
    // 50 MB of SVG.
    using hostilePictures::PngPixels;
    const QSize large(11000, 11000);
    const QColor colour(0x40, 0x70, 0xa0);
    pictures.insert(QStringLiteral("photos/grey-121mp.png"), hostilePictures::plainPng(large, colour, PngPixels::grey));
    pictures.insert(QStringLiteral("photos/palette-121mp.png"), hostilePictures::plainPng(large, colour, PngPixels::palette));
    pictures.insert(QStringLiteral("photos/one-bit-121mp.png"),
                    hostilePictures::plainPng(large, Qt::white, PngPixels::blackOrWhite));
    pictures.insert(QStringLiteral("photos/interlaced-121mp.png"),
                    hostilePictures::plainPng(large, QColor(0x40, 0x70, 0xa0, 0x80), PngPixels::colourAndAlpha, true));
    pictures.insert(QStringLiteral("photos/runs-121mp.bmp"), hostilePictures::runLengthBmp(large, colour));
    pictures.insert(QStringLiteral("photos/progressive-121mp.jpg"), hostilePictures::progressiveJpeg(large, false));
    pictures.insert(QStringLiteral("photos/progressive-20mp.jpg"), hostilePictures::progressiveJpeg(QSize(5000, 4000), true));
    pictures.insert(QStringLiteral("photos/chart-50mb.svg"), hostilePictures::chartDrawing(50 * 1000 * 1000));
}

// Makes the hand-written PDF available outside this file's unnamed namespace; the same limits on
// the page text apply.
QByteArray FileRoutes::pdfOf(const QStringList &pages)
{
    return pdf(pages);
}

namespace {

// The piece of the kept data that holds the bytes of one workspace file.
QString fileBytesKey(const QString &tree, const QString &path)
{
    // The tree's key is itself owner, newline, environment id, so the parts are joined by newlines
    // throughout. save() and restore() must build the same key, or the bytes are not found again.
    return QStringLiteral("files\n") + tree + QLatin1Char('\n') + path;
}

} // namespace

QJsonObject FileRoutes::save(KeptParts &parts) const
{
    QJsonObject out;
    for (auto tree = m_trees.cbegin(); tree != m_trees.cend(); ++tree) {
        QJsonObject entries;
        for (auto it = tree->cbegin(); it != tree->cend(); ++it) {
            // Generated files are left out because addBigFiles() can make them again; keeping them
            // would add hundreds of megabytes to the saved data.
            if (it->generated)
                continue;
            QJsonObject entry{{"modified", it->modified}};
            if (it->folder)
                entry.insert("folder", true);
            else
                entry.insert("data", parts.keep(fileBytesKey(tree.key(), it.key()), it->data));
            entries.insert(it.key(), entry);
        }
        out.insert(tree.key(), entries);
    }
    return out;
}

void FileRoutes::restore(const QJsonObject &saved, KeptParts &parts)
{
    for (auto tree = saved.begin(); tree != saved.end(); ++tree) {
        Tree entries;
        const QJsonObject stored = tree.value().toObject();
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            const QJsonObject entry = it.value().toObject();
            entries.insert(it.key(), Entry{entry.value("folder").toBool(),
                                           parts.bytes(fileBytesKey(tree.key(), it.key()), entry.value("data")),
                                           entry.value("modified").toString()});
        }
        // Replaces a workspace already held under this key. As tree() then finds it there, the
        // samples are not added again, and a sample deleted before saving stays deleted.
        m_trees.insert(tree.key(), entries);
    }
}

// Creates the file or replaces the one at that path, making missing parent folders first. The path
// is not checked here: the caller has to pass one relative to the workspace, without a leading
// slash or dot segments.
void FileRoutes::write(const QString &owner, const QString &environmentId, const QString &path, const QByteArray &bytes)
{
    Tree &files = tree(owner, environmentId);
    makeParents(files, path);
    files.insert(path, Entry{false, bytes, now()});
}

// Returns the workspace itself, not a copy, so changes made through the reference last. One that
// does not exist yet is filled with the samples and the large pictures.
FileRoutes::Tree &FileRoutes::tree(const QString &owner, const QString &environmentId)
{
    const QString key = owner + QLatin1Char('\n') + environmentId;
    auto found = m_trees.find(key);
    if (found != m_trees.end()) {
        // A restored workspace comes without the generated files, so they are added on each
        // access; paths already present are skipped.
        addBigFiles(*found);
        return *found;
    }
    Tree tree;
    QMap<QString, QByteArray> samples = sampleFiles();
    // Merges the two maps; a large picture would win over a sample of the same path.
    samples.insert(largePictures());
    for (auto it = samples.cbegin(); it != samples.cend(); ++it) {
        // Folders are the samples without content.
        tree.insert(it.key(), Entry{it.value().isEmpty(), it.value(), QStringLiteral("2026-01-10T09:30:00.000Z")});
    }
    addBigFiles(tree);
    // The reference has to be to the copy inside m_trees, as the local tree ends with this call.
    return *m_trees.insert(key, tree);
}

void FileRoutes::addBigFiles(Tree &tree)
{
    const QMap<QString, QByteArray> &files = bigFiles();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // A file the user has put at this path is left as it is.
        if (tree.contains(it.key()))
            continue;
        makeParents(tree, it.key());
        // The last field marks the entry as generated, which makes save() skip it. The bytes are
        // shared with the static map until one side changes, so each workspace does not cost
        // another 100 MB.
        tree.insert(it.key(), Entry{false, it.value(), QStringLiteral("2026-01-10T09:30:00.000Z"), true});
    }
}

// Adds an entry for each missing folder above the path, but not for the path itself: "a/b/c.txt"
// gives "a" and "a/b", and "notes.txt" gives none.
void FileRoutes::makeParents(Tree &tree, const QString &path)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    QString folder;
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        folder = folder.isEmpty() ? segments.at(i) : folder + QLatin1Char('/') + segments.at(i);
        if (!tree.contains(folder))
            tree.insert(folder, Entry{true, {}, now()});
    }
}

// Lists what lies below a folder, down to the given number of levels. The result follows the map's
// order, so a folder comes before its contents.
FileRoutes::Answer FileRoutes::list(const Tree &tree, const QString &environmentId, const QString &folder,
                                                int depth) const
{
    // The root is the empty path and has no entry of its own, so it is exempt from this check.
    if (!folder.isEmpty() && (!tree.contains(folder) || !tree.value(folder).folder))
        return error(404, "folder not found");
    // The trailing slash keeps "docs" from also matching "docs2/a.txt"; for the root the prefix is
    // empty and matches each path.
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    QJsonArray files;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        const QString rest = it.key().mid(prefix.size());
        // The slashes left in the remainder tell how deep an entry lies. From the root,
        // "docs/guide.md" has one: depth 1 skips it and depth 2 lists it. A missing depth arrives
        // as 0 and counts as 1.
        if (rest.isEmpty() || rest.count(QLatin1Char('/')) >= std::max(depth, 1))
            continue;
        bool hasChildren = false;
        if (it->folder) {
            const QString inside = it.key() + QLatin1Char('/');
            // Looks through the whole tree regardless of depth, so a folder whose contents are not
            // listed can still be shown as one that opens.
            hasChildren = std::any_of(tree.keyBegin(), tree.keyEnd(), [&](const QString &k) { return k.startsWith(inside); });
        }
        QJsonObject entry{{"path", it.key()},
                          {"size", it->folder ? 4096 : it->data.size()},
                          {"lastModified", it->modified},
                          {"type", it->folder ? "directory" : "file"}};
        if (it->folder)
            entry.insert("hasChildren", hasChildren);
        files.append(entry);
    }
    // The depth is echoed as it was asked, so a request without one is answered with 0 although
    // one level is listed.
    return {200, json(QJsonObject{{"environmentId", environmentId}, {"path", folder}, {"depth", depth},
                                  {"files", files}, {"count", files.size()}})};
}

// Takes the form fields "file", whose filename becomes the name, and "path", the folder, where
// absent or empty means the root. An existing file at that place is replaced.
FileRoutes::Answer FileRoutes::upload(Tree &tree, const QHttpServerRequest &request)
{
    const auto parts = multipartParts(request);
    if (!parts.contains(QStringLiteral("file")))
        return error(400, "no file");
    const QString folder = QString::fromUtf8(parts.value(QStringLiteral("path")).second);
    const QString name = parts.value(QStringLiteral("file")).first;
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || unsafePath(folder))
        return error(400, "bad name");
    const QString path = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
    // Makes the folder if it does not exist yet, so a client can upload into a new one without a
    // mkdir first.
    makeParents(tree, path);
    tree.insert(path, Entry{false, parts.value(QStringLiteral("file")).second, now()});
    return {200, json(QJsonObject{{"success", true}, {"path", path}})};
}

FileRoutes::Answer FileRoutes::route(const QHttpServerRequest &request, const QString &owner,
                                                 const QString &environmentId, const QStringList &segments)
{
    using Method = QHttpServerRequest::Method;
    // Comes first, so even a request that ends in an error creates the workspace.
    Tree &files = tree(owner, environmentId);
    const QString action = segments.value(0);
    // A body that is not JSON, such as an upload, gives an empty object here. mkdir and move then
    // read empty paths and answer 400.
    const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
    if (segments.isEmpty() && request.method() == Method::Get) {
        const QUrlQuery query(request.url());
        // Full decoding is needed for names with spaces or percent signs to match the keys, which
        // hold plain text.
        const QString folder = query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
        if (unsafePath(folder))
            return error(400, "bad path");
        return list(files, environmentId, folder, query.queryItemValue(QStringLiteral("depth")).toInt());
    }
    if (action == QLatin1String("download") && request.method() == Method::Get) {
        // The file's path arrives split into segments and is joined again: download/docs/guide.md
        // asks for "docs/guide.md".
        const QString path = segments.mid(1).join(QLatin1Char('/'));
        const auto found = files.constFind(path);
        if (found == files.cend() || found->folder)
            return error(404, "file not found");
        return {200, found->data, "application/octet-stream"};
    }
    if (action == QLatin1String("upload") && segments.size() == 1 && request.method() == Method::Post)
        return upload(files, request);
    if (action == QLatin1String("mkdir") && segments.size() == 1 && request.method() == Method::Post) {
        const QString path = body.value("path").toString();
        if (path.isEmpty() || unsafePath(path))
            return error(400, "bad path");
        // Unlike an upload, which replaces, making a folder over an existing entry is refused.
        if (files.contains(path))
            return error(409, "exists");
        makeParents(files, path);
        files.insert(path, Entry{true, {}, now()});
        return {200, json(QJsonObject{{"success", true}})};
    }
    if (action == QLatin1String("move") && segments.size() == 1 && request.method() == Method::Post) {
        const QString from = body.value("sourcePath").toString();
        const QString to = body.value("destPath").toString();
        // The last test stops a folder from moving into itself, as from "docs" to "docs/old"; the
        // slash in it still allows "docs2".
        if (!files.contains(from) || to.isEmpty() || unsafePath(to) || to == from || to.startsWith(from + QLatin1Char('/')))
            return error(400, "cannot move");
        // Moved entries are gathered apart and added after the loop. Inserting them into the map
        // while walking it could bring them up again under their new paths.
        Tree moved;
        for (auto it = files.begin(); it != files.end();) {
            if (it.key() == from || it.key().startsWith(from + QLatin1Char('/'))) {
                // Replaces the front of the path and keeps the rest: from "docs" to
                // "archive/docs", "docs/guide.md" becomes "archive/docs/guide.md", and "docs"
                // itself, with nothing left over, becomes the target. The entry keeps its
                // modification time.
                moved.insert(to + it.key().mid(from.size()), *it);
                it = files.erase(it);
            } else {
                ++it;
            }
        }
        makeParents(files, to);
        // Merges into the target: entries of the same path are replaced, others already below it
        // stay.
        files.insert(moved);
        return {200, json(QJsonObject{{"success", true}})};
    }
    if (request.method() == Method::Delete && !segments.isEmpty()) {
        // A delete has no action word; the whole remainder is the path, as in files/docs/guide.md.
        const QString path = segments.join(QLatin1Char('/'));
        if (!files.contains(path))
            return error(404, "not found");
        for (auto it = files.begin(); it != files.end();) {
            // Takes the entry and, for a folder, what lies below it. The slash spares neighbours:
            // deleting "docs" leaves "docs2" alone.
            if (it.key() == path || it.key().startsWith(path + QLatin1Char('/')))
                it = files.erase(it);
            else
                ++it;
        }
        return {200, json(QJsonObject{{"success", true}})};
    }
    // Answers with an error instead of std::nullopt, so a request below environments/<id>/files is
    // settled here whatever its action.
    return error(404, "not found");
}

} // namespace brevanto::standin
