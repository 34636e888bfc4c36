#pragma once

#include "account/AppUser.h"
#include "onboarding/OnboardingPage.h"

#include <QObject>

#include <functional>
#include <optional>

namespace brevanto {

// The tour's pages and buttons apart from its widgets. Page 0 is the welcome page; page k
// (1 to 5) shows the k-th feature page.
class OnboardingViewModel : public QObject {
    Q_OBJECT
public:
    // `setPresented` is the presenter's flag; the tour sets it to false when it ends.
    explicit OnboardingViewModel(std::function<void(bool)> setPresented, QObject *parent = nullptr);

    const QList<OnboardingPage> &featurePages() const { return m_featurePages; }
    int pageCount() const { return int(m_featurePages.size()) + 1; }
    int currentPage() const { return m_currentPage; }
    // Swiping sets the page directly; out-of-range pages are ignored.
    void setCurrentPage(int page);

    bool isLastPage() const { return m_currentPage >= int(m_featurePages.size()); }
    bool showsBack() const { return m_currentPage >= 1; }
    QString nextTitle() const;
    QString pageDotsLabel() const;

    void back();
    void next();
    void skip();

    // The name the welcome page greets with: the first word of the display name, or the
    // catalog's fallback when there is none.
    static QString firstName(const std::optional<AppUser> &user);

Q_SIGNALS:
    void currentPageChanged();

private:
    void complete();

    std::function<void(bool)> m_setPresented;
    QList<OnboardingPage> m_featurePages;
    int m_currentPage = 0;
};

} // namespace brevanto
