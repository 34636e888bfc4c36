/*
 * Holds the tour's current page and decides what each button does with it. All page changes pass
 * through one setter that checks the range and signals real changes, and both ways of ending the
 * tour share one completion step.
 */
#include "OnboardingViewModel.h"

#include "onboarding/OnboardingManager.h"
#include "platform/Catalog.h"

namespace brevanto {

OnboardingViewModel::OnboardingViewModel(std::function<void(bool)> setPresented, QObject *parent)
    : QObject(parent)
    , m_setPresented(std::move(setPresented))
    , m_featurePages(OnboardingPage::featurePages())
{
}

void OnboardingViewModel::setCurrentPage(int page)
{
    // With five feature pages the count is 6, so 0 to 5 are accepted while -1 and 6 are ignored.
    // Setting the page already shown sends no signal either.
    if (page < 0 || page >= pageCount() || page == m_currentPage)
        return;
    // Stored before the signal, because listeners read the current page back from the model.
    m_currentPage = page;
    Q_EMIT currentPageChanged();
}

QString OnboardingViewModel::nextTitle() const
{
    return isLastPage() ? L("Get Started") : L("Next");
}

QString OnboardingViewModel::pageDotsLabel() const
{
    // Pages count from 0 inside but from 1 for the reader: the welcome page reads "Page 1 of 6".
    return L("Page %lld of %lld", {m_currentPage + 1, pageCount()});
}

void OnboardingViewModel::back()
{
    setCurrentPage(m_currentPage - 1);
}

void OnboardingViewModel::next()
{
    if (isLastPage())
        complete();
    else
        setCurrentPage(m_currentPage + 1);
}

void OnboardingViewModel::skip()
{
    complete();
}

void OnboardingViewModel::complete()
{
    // The flag is written first, so whoever hears the tour close already reads it as done.
    OnboardingManager::shared().setHasCompletedOnboarding(true);
    m_setPresented(false);
}

QString OnboardingViewModel::firstName(const std::optional<AppUser> &user)
{
    if (user && user->displayName) {
        // Skipping empty parts handles stray spaces: "  Sam Lee" gives "Sam", and a name of spaces
        // only gives an empty list and so the fallback.
        const QStringList words = user->displayName->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            return words.first();
    }
    return L("greeting_fallback_name");
}

} // namespace brevanto
