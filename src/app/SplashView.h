#pragma once

#include "platform/ui/Screen.h"

namespace brevanto {

// Shown while the account state is still loading: the logo, centred, on the app background.
class SplashView : public Screen {
    Q_OBJECT
public:
    explicit SplashView(QWidget *parent = nullptr);
};

} // namespace brevanto
