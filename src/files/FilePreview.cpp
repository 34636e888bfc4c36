/*
 * Forwards preview requests to one process-wide presenter function that is installed at run time.
 */
#include "FilePreview.h"

#include "platform/Console.h"

namespace brevanto {

namespace {

// A local static is built on first use, so setPresenter works however early it is called.
FilePreview::Presenter &filePresenter()
{
    static FilePreview::Presenter presenter;
    return presenter;
}

} // namespace

void FilePreview::open(const FilePreviewSource &source, QWidget *from)
{
    if (!filePresenter()) {
        Console::line(QStringLiteral("FilePreview: no preview for ") + source.previewFileName());
        return;
    }
    filePresenter()(source, from);
}

void FilePreview::setPresenter(Presenter presenter)
{
    filePresenter() = std::move(presenter);
}

bool FilePreview::hasPresenter()
{
    return bool(filePresenter());
}

} // namespace brevanto
