#include "AttachFilesSheet.h"

#include "platform/ui/SheetParts.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"

namespace brevanto {

using namespace Qt::StringLiterals;

AttachFilesSheet::AttachFilesSheet(std::function<void()> onFromWorkspace, std::function<void()> onUploadFile,
                                   std::function<void()> onUploadPhoto, QWidget *parent)
    : Screen(parent)
{
    // Only the workspace leads on to a further screen of ours; the other two open the desktop's
    // own file dialog.
    m_rows = SheetParts::menu(this, L("Attach Files"),
                              {
                                  {u"folder"_s, AppTheme::accent(), L("From Workspace"), true, 14,
                                   std::move(onFromWorkspace)},
                                  {u"arrow.up.doc"_s, AppTheme::textSecondary(), L("Upload File"), false, 14,
                                   std::move(onUploadFile)},
                                  {u"photo"_s, AppTheme::textSecondary(), L("Upload Photo"), false, 14,
                                   std::move(onUploadPhoto)},
                              });
}

} // namespace brevanto
