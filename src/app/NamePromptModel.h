#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace brevanto {

// The display-name prompt's logic: the typed name, whether Continue may be pressed, and saving.
class NamePromptModel : public QObject {
    Q_OBJECT
public:
    // Stores `name` as the signed-in user's display name and publishes the reloaded user. Throws
    // std::exception on failure. Returns false, without change, when nobody is signed in.
    using ProfileSaver = std::function<QCoro::Task<bool>(QString name)>;

    explicit NamePromptModel(ProfileSaver saver, QObject *parent = nullptr);

    // Spaces and tabs off both ends; line breaks stay.
    static QString trimmed(const QString &name);
    // A missing or empty display name asks for one; a name of spaces counts as given.
    static bool needsDisplayName(bool hasUser, const std::optional<QString> &displayName);

    const QString &userName() const { return m_userName; }
    void setUserName(const QString &name);
    bool isUpdating() const { return m_isUpdating; }
    bool canSave() const { return !trimmed(m_userName).isEmpty() && !m_isUpdating; }
    // Why the last Continue did not save the name; cleared by the next.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    bool showPrompt() const { return m_showPrompt; }
    void setShowPrompt(bool show);

    // Continue: saves the trimmed name; on success the prompt closes, on failure it stays open
    // with the typed name.
    void save();
    // Skip: closes the prompt and stores nothing, so it returns next time.
    void skip() { setShowPrompt(false); }

Q_SIGNALS:
    void userNameChanged();
    void isUpdatingChanged();
    void showPromptChanged();
    void errorMessageChanged();

private:
    QCoro::Task<> runSave();
    void setUpdating(bool updating);
    void setErrorMessage(std::optional<QString> message);

    ProfileSaver m_saver;
    QString m_userName;
    bool m_isUpdating = false;
    std::optional<QString> m_errorMessage;
    bool m_showPrompt = false;
};

} // namespace brevanto
