/*
 * Builds the tour's feature pages from a fixed table of word, symbol and colour. The word selects
 * the catalog entries for a page, so adding a page takes a row in the table and six matching
 * catalog texts.
 */
#include "OnboardingPage.h"

#include "platform/Catalog.h"
#include "platform/Uuid.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/SystemColors.h"

namespace brevanto {

namespace {

OnboardingPage page(const QString &word, const QString &icon, const QColor &color)
{
    const auto text = [&](const QString &field) {
        // The word "threads" with the field "title" looks up "onboarding_threads_title".
        return Catalog::text(QStringLiteral("onboarding_") + word + QLatin1Char('_') + field);
    };
    // Values are matched to the struct's fields by position. Several neighbours are plain strings,
    // so reordering the fields without this line would mix up texts and still compile.
    return {Uuid::make(), icon, color, text(QStringLiteral("title")), text(QStringLiteral("subtitle")),
            text(QStringLiteral("description")),
            {text(QStringLiteral("feature_1")), text(QStringLiteral("feature_2")), text(QStringLiteral("feature_3"))}};
}

} // namespace

QList<OnboardingPage> OnboardingPage::featurePages()
{
    // The order of this list is the order in which the tour shows the pages.
    return {
        page(QStringLiteral("threads"), QStringLiteral("bubble.left.and.bubble.right.fill"), AppTheme::accent()),
        page(QStringLiteral("files"), QStringLiteral("folder.fill"), SystemColors::orange()),
        page(QStringLiteral("agents"), QStringLiteral("person.2.fill"), SystemColors::purple()),
        page(QStringLiteral("skills"), QStringLiteral("sparkles"), SystemColors::yellow()),
        page(QStringLiteral("integrations"), QStringLiteral("app.connected.to.app.below.fill"), SystemColors::green()),
    };
}

} // namespace brevanto
