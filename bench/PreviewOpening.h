#pragma once

#include "BenchTiming.h"

#include "app/state/AppState.h"
#include "files/FilePreviewSource.h"
#include "files/UnifiedFilePreviewView.h"
#include "service/FilesManager.h"

#include <QElapsedTimer>
#include <QRect>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace brevanto::bench {

// Opens the file preview of `bytes` (named `name`, whose extension picks the viewer) inside
// `window` to the end of its first paint with the whole file shown, then makes it wider and
// narrower again, each painted; the best nanoseconds of `runs` runs for the opening and for the two
// resizes together.
inline std::pair<double, double> openAndResize(const QByteArray &bytes, const QString &name, QWidget &window, int runs = 5)
{
    AppState appState;
    const QRect narrow(0, 0, 900, 800);
    const QRect wide(0, 0, 1200, 800);
    double open = 1e300;
    double resize = 1e300;
    for (int run = 0; run < runs; ++run) {
        settle();
        std::unique_ptr<UnifiedFilePreviewView> view;
        open = std::min(open, timed([&] {
            view = std::make_unique<UnifiedFilePreviewView>(
                FilePreviewSource::directData(name, bytes, name.section(QLatin1Char('.'), -1)), appState,
                FilesManager::shared(), std::function<void()>{}, &window);
            view->setGeometry(narrow);
            view->show();
            view->setOnScreen(true);
            // A long file is read on a worker: until it shows whole.
            turnUntil([&] { return view->viewer() && !view->isReading(); }, QEventLoop::AllEvents);
            view->repaint();
        }));
        settle();
        resize = std::min(resize, timed([&] {
            view->setGeometry(wide);
            view->repaint();
            view->setGeometry(narrow);
            view->repaint();
        }));
    }
    return {open, resize};
}

// The longest wait of the event loop (see longestWait) while the file preview of `bytes` (named
// `name`) opens inside `window`, from its making until `shown` holds of it (then painted once
// more); `*shownAfter` gets the nanoseconds until then. The preview is closed and the workers let
// end afterwards. With `environmentId`, the bytes are those of a file an agent made in the folder
// "site" of that environment's workspace.
inline double openingWait(const QByteArray &bytes, const QString &name, QWidget &window,
                          const std::function<bool(UnifiedFilePreviewView &)> &shown, double *shownAfter,
                          const std::optional<QString> &environmentId = std::nullopt)
{
    const auto source = [&] {
        if (!environmentId)
            return FilePreviewSource::directData(name, bytes, name.section(QLatin1Char('.'), -1));
        CreatedFile file;
        file.id = name;
        file.path = QStringLiteral("/workspace/site/") + name;
        return FilePreviewSource::createdFile(file, environmentId, bytes);
    };
    static AppState appState;
    std::unique_ptr<UnifiedFilePreviewView> view;
    QElapsedTimer clock;
    const double waited = longestWait(
        [&] {
            clock.start();
            view = std::make_unique<UnifiedFilePreviewView>(source(), appState, FilesManager::shared(),
                                                            std::function<void()>{}, &window);
            view->setGeometry(window.rect());
            view->show();
            view->setOnScreen(true);
        },
        [&] {
            if (!shown(*view))
                return false;
            view->repaint();
            return true;
        });
    *shownAfter = double(clock.nsecsElapsed());
    view.reset();
    settleWorkers();
    return waited;
}

// Opens the preview of `small` and of `large` (named `name`) in turn, three times each, until
// `shown(view, isLarge)` holds; prints the best of each and "ratio <what> main-thread block <sizes>:
// X", the longest waits' ratio.
inline void compareOpenings(const char *what, const char *sizes, const QByteArray &large, const QByteArray &small,
                            const QString &name, QWidget &window,
                            const std::function<bool(UnifiedFilePreviewView &, bool large)> &shown,
                            const std::optional<QString> &environmentId = std::nullopt)
{
    // The longest wait is the measure; when the file was whole on screen is kept beside it.
    double largeShown = std::numeric_limits<double>::infinity();
    double smallShown = std::numeric_limits<double>::infinity();
    const auto opening = [&](const QByteArray &bytes, bool isLarge, double &shownAfter) -> std::function<double()> {
        return [&, file = &bytes, isLarge, kept = &shownAfter] {
            double after = 0;
            const double wait = openingWait(
                *file, name, window, [&](UnifiedFilePreviewView &view) { return shown(view, isLarge); }, &after,
                environmentId);
            *kept = std::min(*kept, after);
            return wait;
        };
    };
    const std::vector<double> waits
        = bestInTurns(3, {opening(small, false, smallShown), opening(large, true, largeShown)});
    const double smallWait = waits[0];
    const double largeWait = waits[1];
    std::printf("%s, %s: the large file (%.1f MB) whole on screen after %.0f ms, the window waited at most "
                "%.1f ms; the small one (%.2f MB) after %.0f ms, at most %.1f ms\n",
                what, sizes, large.size() / 1e6, largeShown / 1e6, largeWait / 1e6, small.size() / 1e6,
                smallShown / 1e6, smallWait / 1e6);
    printRatio(QByteArray(what).append(" main-thread block ").append(sizes).constData(), largeWait / smallWait);
}

} // namespace brevanto::bench
