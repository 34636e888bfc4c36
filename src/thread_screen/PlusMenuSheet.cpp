/*
 * Builds a three-row menu in the constructor, giving each row the callback the caller supplied for
 * it, and keeps the buttons it gets back so that rows() can hand them out.
 */
#include "PlusMenuSheet.h"

#include "platform/ui/SheetParts.h"

#include "platform/Catalog.h"
#include "platform/ui/AppTheme.h"

namespace brevanto {

using namespace Qt::StringLiterals;

PlusMenuSheet::PlusMenuSheet(std::function<void()> onAttachFiles, std::function<void()> onSkills,
                             std::function<void()> onPlanTask, QWidget *parent)
    : Screen(parent)
{
    // The callbacks are moved into the row entries, so the constructor's own parameters must not
    // be called after this statement.
    m_rows = SheetParts::menu(this, L("Options"),
                              {
                                  {u"paperclip"_s, AppTheme::textSecondary(), L("Attach Files"), true, 16,
                                   std::move(onAttachFiles)},
                                  {u"square.3.layers.3d"_s, AppTheme::textSecondary(), L("Skills"), true, 16,
                                   std::move(onSkills)},
                                  {u"clock"_s, AppTheme::textSecondary(), L("Plan Task"), true, 16,
                                   std::move(onPlanTask)},
                              });
}

} // namespace brevanto
