#include "FolderNames.h"

namespace brevanto {

namespace {

QString key(const QString &name)
{
    return name.normalized(QString::NormalizationForm_C);
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

FolderNames::FolderNames(const QList<EnvironmentFile> &entries)
{
    for (const EnvironmentFile &entry : entries)
        m_entries.insert(key(lastComponent(entry.path)), entry.type == QLatin1String("directory"));
}

bool FolderNames::contains(const QString &name) const
{
    return m_entries.contains(key(name));
}

bool FolderNames::isFolder(const QString &name) const
{
    return m_entries.value(key(name), false);
}

void FolderNames::add(const QString &name, bool folder)
{
    // A folder listed or on its way stays a folder: a file never takes its place.
    bool &isFolder = m_entries[key(name)];
    isFolder = isFolder || folder;
}

QString FolderNames::freeName(const QString &name) const
{
    if (!contains(name))
        return name;
    // The number goes before the extension; a name whose only period leads it (".env") has none.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // A number already in the name stays: "report 2024.pdf" beside itself is "report 2024 2.pdf",
    // never a name that reads as another year. Each step names a new number, so this ends at the
    // latest after as many steps as there are entries.
    qint64 number = 2;
    for (; number <= m_entries.size() + 1; ++number) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(number) + extension;
        if (!contains(candidate))
            return candidate;
    }
    return base + QLatin1Char(' ') + QString::number(number) + extension;
}

} // namespace brevanto
