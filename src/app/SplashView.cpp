/*
 * Fills a Screen with a SplashPicture, using no margins so that the picture reaches every edge.
 */
#include "SplashView.h"

#include "SplashPicture.h"

#include <QVBoxLayout>

namespace brevanto {

SplashView::SplashView(QWidget *parent)
    : Screen(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SplashPicture(this));
}

} // namespace brevanto
