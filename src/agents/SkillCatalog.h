#pragma once

#include "model/Agent.h"

#include <QColor>
#include <QList>

namespace brevanto {

// The six skills the client knows and shows; built in, never fetched or changed.
class SkillCatalog {
public:
    SkillCatalog() = delete;

    static const QList<Skill> &builtInSkills();
    // A skill's colour by its name; "blue" and any unknown name are the theme's accent.
    static QColor skillColor(const QString &accentColor);
    // Skills whose name or description holds the search text, in catalogue order.
    static QList<Skill> filter(const QString &searchText);
};

} // namespace brevanto
