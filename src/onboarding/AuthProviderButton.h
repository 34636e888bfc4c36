#pragma once

#include "onboarding/AuthProvider.h"
#include "platform/ui/LeadingIconButton.h"

namespace brevanto {

// One "Continue with ..." button of the sign-in screen; disabled while any sign-in runs.
class AuthProviderButton : public LeadingIconButton {
    Q_OBJECT
public:
    AuthProviderButton(AuthProvider provider, QWidget *parent = nullptr);

    AuthProvider provider() const { return m_provider; }
    void setLoading(bool loading) { setEnabled(!loading); }

    // The face every sign-in choice shares, the e-mail button included.
    static QColor faceColor();
    static QPixmap icon(AuthProvider provider);

private:
    AuthProvider m_provider;
};

} // namespace brevanto
