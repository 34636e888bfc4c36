#pragma once

#include "platform/ui/Screen.h"

namespace brevanto {

class CapsuleButton;

// A plain screen with a title, a line of text and an optional button, standing in for a screen
// that is not part of this build.
class PlaceholderScreen : public Screen {
    Q_OBJECT
public:
    PlaceholderScreen(const QString &title, const QString &message, QWidget *parent = nullptr);

    CapsuleButton *addButton(const QString &title);
};

} // namespace brevanto
