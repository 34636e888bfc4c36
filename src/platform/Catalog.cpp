/*
 * Merges the JSON files of the ":/strings" resource folder into one table on the first lookup and
 * keeps it from then on. The text() overloads with arguments look up the wording and pass it to
 * fill(), so placeholders in a key without wording are filled too.
 */
#include "Catalog.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace brevanto {

namespace {

const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> strings = [] {
        QHash<QString, QString> out;
        const QDir dir(QStringLiteral(":/strings"));
        // Sorted by name, so the merge is repeatable: for a key found in two files, the later
        // file's wording replaces the earlier.
        for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            for (auto it = object.begin(); it != object.end(); ++it)
                out.insert(it.key(), it.value().toString());
        }
        return out;
    }();
    return strings;
}

} // namespace

QString Catalog::text(const QString &key)
{
    // A key without wording shows as itself, so a missing entry is visible instead of blank.
    return table().value(key, key);
}

QString Catalog::text(const QString &key, std::initializer_list<QVariant> arguments)
{
    return fill(text(key), QVariantList(arguments));
}

QString Catalog::text(const QString &key, const QVariantList &arguments)
{
    return fill(text(key), arguments);
}

bool Catalog::contains(const QString &key)
{
    return table().contains(key);
}

QStringList Catalog::keys()
{
    return table().keys();
}

// "%lld of %@, 50%%" with 3 and "x" gives "3 of x, 50%".
QString Catalog::fill(const QString &format, const QVariantList &arguments)
{
    QString out;
    out.reserve(format.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QStringView rest = QStringView(format).mid(i);
        qsizetype consumed = 0;
        if (rest.startsWith(u"%@"))
            consumed = 2;
        else if (rest.startsWith(u"%lld"))
            consumed = 4;
        else if (rest.startsWith(u"%%")) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        if (consumed == 0) {
            out += format.at(i);
            continue;
        }
        // A placeholder beyond the last argument vanishes from the text; surplus arguments are
        // ignored.
        if (next < arguments.size()) {
            const QVariant &argument = arguments.at(next++);
            out += consumed == 4 ? QString::number(argument.toLongLong()) : argument.toString();
        }
        // The loop's ++i adds the last step: "%lld" at 5 sets i to 8, and the next pass reads 9.
        i += consumed - 1;
    }
    return out;
}

} // namespace brevanto
