#pragma once

#include "BenchTiming.h"

#include "app/state/AppState.h"
#include "files/FilePreviewSource.h"
#include "files/UnifiedFilePreviewView.h"
#include "service/FilesManager.h"

#include <QRect>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace brevanto::bench {

// Opens the file preview of `bytes` (named `name`, whose extension picks the viewer) inside
// `window` to the end of its first paint, then makes it wider and narrower again, each painted;
// the best nanoseconds of `runs` runs for the opening and for the two resizes together.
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

} // namespace brevanto::bench
