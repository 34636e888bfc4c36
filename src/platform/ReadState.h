#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace brevanto {

// What a read gave the view that shows its content: the content is loaded, on its way, or could
// not be read. A read that could not be read carries why and a way to read again, so that a view
// never shows it as an empty account ("No Environments") or as the content it had before: it
// shows the reason and Retry where the content would stand. Nothing read yet counts as loading.
class ReadState {
public:
    enum class Kind { loading, loaded, notRead };

    ReadState() = default;
    static ReadState loading() { return {}; }
    static ReadState loaded();
    // `readAgain` asks for the content once more; the state then goes back to loading through
    // whoever keeps it.
    static ReadState notRead(QString reason, std::function<void()> readAgain);
    // The reason is the failure's description, as every screen words one.
    static ReadState notRead(const std::exception_ptr &failure, std::function<void()> readAgain);

    Kind kind() const { return m_kind; }
    bool isLoading() const { return m_kind == Kind::loading; }
    bool isLoaded() const { return m_kind == Kind::loaded; }
    bool isNotRead() const { return m_kind == Kind::notRead; }
    // Why the content could not be read; empty unless not read.
    const QString &reason() const { return m_reason; }
    // Whether there is a way to read again (not for a record that is gone).
    bool canReadAgain() const { return isNotRead() && m_readAgain != nullptr; }
    // Reads again, for Retry. Nothing unless not read.
    void readAgain() const;

    // The way to read again is not compared: two failures for the same reason show the same.
    bool operator==(const ReadState &other) const { return m_kind == other.m_kind && m_reason == other.m_reason; }

private:
    Kind m_kind = Kind::loading;
    QString m_reason;
    // Shared: a state is copied into every view of it.
    std::shared_ptr<const std::function<void()>> m_readAgain;
};

} // namespace brevanto
