#pragma once

#include "FilePreviewSource.h"

#include <functional>

class QWidget;

namespace brevanto {

// Opens the full-screen preview of a file over the window that holds `from`. Screens that show
// files call this; the application installs the presenter at start (the preview lives in a
// library of its own, so a screen that opens previews does not build the web and PDF viewers).
class FilePreview {
public:
    using Presenter = std::function<void(const FilePreviewSource &source, QWidget *from)>;

    static void open(const FilePreviewSource &source, QWidget *from);
    // An empty function removes the presenter; opening then only writes a console line.
    static void setPresenter(Presenter presenter);
    static bool hasPresenter();
};

} // namespace brevanto
