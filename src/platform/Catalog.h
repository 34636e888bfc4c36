#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>

namespace brevanto {

// The string catalog: every text a person reads is looked up by its snake_case key. The wording
// lives in the JSON files under resources/strings/ (one per room, merged at first use).
// Placeholders "%@" (text) and "%lld" (whole number) are filled in order from `arguments`.
class Catalog {
public:
    static QString text(const QString &key);
    static QString text(const QString &key, std::initializer_list<QVariant> arguments);
    static QString text(const QString &key, const QVariantList &arguments);

    static bool contains(const QString &key);
    static QStringList keys();

    // Fills "%@" and "%lld" in `format` in order; exposed for wording that is not in the catalog.
    static QString fill(const QString &format, const QVariantList &arguments);
};

// Short form used by screens.
inline QString L(const char *key) { return Catalog::text(QString::fromLatin1(key)); }
inline QString L(const char *key, std::initializer_list<QVariant> arguments)
{
    return Catalog::text(QString::fromLatin1(key), arguments);
}

} // namespace brevanto
