#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QSize>

#include <atomic>
#include <memory>

namespace brevanto {

// What reading a picture's bytes gave.
struct ReadPicture {
    enum class Outcome {
        // `image` holds the picture, upright, at the size asked for.
        shown,
        // No decoder knows these bytes.
        notAPicture,
        // A picture, but one that cannot be read: damaged, or its decoder failed.
        cannotShow,
        // A picture whose reading would take more than it may (larger than `largestPicture`, or
        // its decoder's memory beyond the allowance), refused from its header before any pixel is
        // read; `pictureSize` says how large it is.
        tooLarge,
    };
    Outcome outcome = Outcome::notAPicture;
    QImage image;
    // The picture's own size, upright (its stored orientation applied), whatever size was read.
    QSize pictureSize;
};

// Reads pictures at the size they are shown, with the orientation a camera stored applied, away
// from the main thread. Every picture a screen shows comes through here: a photo of tens of
// megapixels decoded whole takes a second or more and hundreds of megabytes, while the decoders
// of photos read straight into a smaller copy in a fraction of that, and a PNG of 16 bits a
// channel is read row by row into the copy. Only the copy at the size asked for is kept.
class PictureReader {
public:
    // Pictures up to this many pixels (a GIF's canvas counted) are read; a larger one is refused
    // from its header alone.
    static constexpr qint64 largestPicture = 128ll * 1000 * 1000;

    enum class Fit {
        // The picture's own size.
        whole,
        // Within the box, proportions kept; never larger than the picture.
        within,
        // Covering the box, proportions kept (the overflow is cropped where it is drawn); never
        // larger than the picture.
        covering,
    };

    // How much memory reading a picture may take, counted from the picture's header before it is
    // decoded: what its decoder really allocates (a GIF's canvas, not its first frame; a grey,
    // palette or one-bit PNG and a BMP at the bytes a pixel of the picture it makes; a JPEG at the
    // size it decodes at, and every block of the whole picture when it comes in several scans, as a
    // progressive one does), the copy at the size asked for and the rows it is made from. A grey,
    // palette, fewer-bit, sixteen-bit or interlaced PNG is read here row by row into that copy, and
    // a picture a decoder gives whole is made smaller row by row, so neither is converted whole to
    // four bytes a pixel first. The reads of one allowance share it: reads at once wait for each
    // other rather than take it several times over. Qt refuses to decode a picture whose pixels
    // would pass its allocation limit (128 MB); that limit stays as it is for everything else the
    // process reads.
    enum class Allowance {
        // Qt's limit: enough for any picture read at the size of a thumbnail.
        standard,
        // As much as the largest picture takes at four bytes a pixel (a PNG of 16 bits a channel is
        // read with eight bits a channel): for the full-window preview, which reads a picture whole.
        largestPicture,
    };

    // The memory the reads of `allowance` may take at once, in bytes.
    static qint64 allowanceBytes(Allowance allowance);

    // Set by the one who asked, when the picture is no longer wanted: the reading stops at its
    // next read of the bytes (a decoder of a large picture reads them in small pieces) and gives
    // no picture.
    using StopFlag = std::shared_ptr<std::atomic_bool>;
    static StopFlag makeStopFlag() { return std::make_shared<std::atomic_bool>(false); }

    // Reads on the calling thread. `box` is in device pixels; an empty box with `whole`.
    static ReadPicture read(const QByteArray &bytes, QSize box, Fit fit, Allowance allowance = Allowance::standard,
                            const StopFlag &stop = {});
    // Reads on a thread of the global pool.
    static QFuture<ReadPicture> readInBackground(const QByteArray &bytes, QSize box, Fit fit,
                                                 Allowance allowance = Allowance::standard, StopFlag stop = {});

    // The size in device pixels to read a picture at, given the size in points it is shown at on
    // `dpr` screens: never below twice the points, so it stays sharp on a high-density screen.
    static QSize deviceBox(QSize points, qreal dpr);
};

} // namespace brevanto
