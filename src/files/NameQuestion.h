#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace brevanto {

// The question a file screen puts to the person when an upload or a drop would land on names its
// folder already holds: replace those entries, keep both (the new files take free names), or
// write nothing. The screen shows it; the write waits for the answer, and one answer holds for
// every file of the upload or drop.
class NameQuestion : public QObject {
    Q_OBJECT
public:
    enum class Choice { replace, keepBoth, cancel };

    // `names` are the taken names, `folder` the folder's path ("" for the top of the workspace).
    NameQuestion(QStringList names, QString folder, QObject *parent = nullptr);

    const QStringList &names() const { return m_names; }
    const QString &folder() const { return m_folder; }

    QString title() const;
    QString message() const;

    // The first answer counts; a later one changes nothing.
    void answer(Choice choice);
    const std::optional<Choice> &choice() const { return m_choice; }

Q_SIGNALS:
    void answered();

private:
    QStringList m_names;
    QString m_folder;
    std::optional<Choice> m_choice;
};

} // namespace brevanto
