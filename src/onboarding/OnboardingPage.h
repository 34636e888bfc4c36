#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace brevanto {

// One feature page of the tour, its texts already taken from the string catalog.
struct OnboardingPage {
    QString id;
    QString icon;
    QColor iconColor;
    QString title;
    QString subtitle;
    QString description;
    QStringList features;

    // The five feature pages (threads, files, agents, skills, integrations), read from the
    // catalog now, each with a fresh id.
    static QList<OnboardingPage> featurePages();
};

} // namespace brevanto
