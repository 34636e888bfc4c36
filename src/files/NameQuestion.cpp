/*
 * Builds the catalog texts for a question about names that are already taken, and keeps the first
 * answer given to it, telling listeners once.
 */
#include "NameQuestion.h"

#include "platform/Catalog.h"

namespace brevanto {

namespace {

// The names a message lists before it only counts the rest.
constexpr qsizetype listedNames = 3;

QString quoted(const QString &name)
{
    return L("files_quoted_name", {name});
}

} // namespace

NameQuestion::NameQuestion(QStringList names, QString folder, QObject *parent)
    : QObject(parent)
    , m_names(std::move(names))
    , m_folder(std::move(folder))
{
}

QString NameQuestion::title() const
{
    if (m_names.size() == 1)
        return L("files_replace_title_one", {m_names.first()});
    return L("files_replace_title_many", {qint64(m_names.size())});
}

// Needs at least one name: with none, `takeLast` below would have nothing to take.
QString NameQuestion::message() const
{
    const QString where = m_folder.isEmpty() ? L("files_replace_top_folder") : quoted(m_folder);
    if (m_names.size() == 1)
        return L("files_replace_message_one", {m_names.first(), where});
    QStringList shown;
    for (qsizetype i = 0; i < m_names.size() && i < listedNames; ++i)
        shown.append(quoted(m_names.at(i)));
    QString list;
    // With five names the first three are listed and 2 is passed as the rest. With exactly three,
    // the last is split off: the first two are joined by the separator and the third fills its own
    // slot.
    if (m_names.size() > listedNames) {
        list = L("files_names_and_more", {shown.join(L("files_names_separator")), qint64(m_names.size() - listedNames)});
    } else {
        const QString last = shown.takeLast();
        list = L("files_names_and_last", {shown.join(L("files_names_separator")), last});
    }
    return L("files_replace_message_many", {list, where});
}

void NameQuestion::answer(Choice choice)
{
    if (m_choice)
        return;
    // Stored before the signal, so a slot that reads `choice()` finds the answer.
    m_choice = choice;
    Q_EMIT answered();
}

} // namespace brevanto
