#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

namespace brevanto {

class FolderNames;

// The names that writes into a workspace are taking right now, for the whole application: every
// file screen and every composer writes through here. A listing does not show a file whose upload
// is still on the wire, so without this two writers of one name (two drops a moment apart, two
// windows attaching the same file) would each find it free and the later one would replace the
// earlier one's file.
//
// A writer reads the folder's names (FilesManager::namesInFolder, which adds the names in flight),
// settles its name and reserves it before it waits for anything else; the reservation goes when
// the write has ended, however it ended.
class NamesInFlight : public QObject {
    Q_OBJECT
public:
    enum class Kind { file, folder };

    static NamesInFlight &shared();

    // One write's hold on a name of a folder. Copies share the hold; it is given back when the
    // last copy goes or release() is called.
    class Reservation {
    public:
        Reservation() = default;
        bool isHeld() const;
        void release();

    private:
        friend class NamesInFlight;
        struct Hold;
        std::shared_ptr<Hold> m_hold;
    };

    // A look at a folder's names from the service. Writes that end while the listing is on its
    // way may be missing from it (it can have been made before they landed): they count as
    // taken for it all the same. Made before the listing is asked for, kept until it has come.
    class Look {
    public:
        Look(QString environmentId, QString folder);
        ~Look();
        Look(const Look &) = delete;
        Look &operator=(const Look &) = delete;

        // Adds the names being written into the folder now, and those whose writes ended while
        // this look was open.
        void addTo(FolderNames &names) const;

    private:
        QString m_environmentId;
        QString m_folder;
        quint64 m_opened;
    };

    // Takes `name` in `folder` for a write about to start. A name someone is writing already can
    // be reserved again (the person chose to replace it): that write goes after the earlier ones,
    // see turn().
    [[nodiscard]] Reservation reserve(const QString &environmentId, const QString &folder, const QString &name,
                                      Kind kind = Kind::file);
    bool isWriting(const QString &environmentId, const QString &folder, const QString &name) const;
    // Ends when every write that reserved the same name before this one has ended, so that a
    // replacing write lands after the write it replaces.
    QCoro::Task<> turn(Reservation reservation);

    // A folder of a workspace as one key, however it was spelled: no slash at either end,
    // accents composed one way.
    static QString folderKey(const QString &environmentId, const QString &folder);

    // What sign-out forgets: the writes that have ended. Those still on the wire go on landing
    // in the workspace whoever signs in next, so their names stay taken until they end.
    void reset();

Q_SIGNALS:
    // A reservation was given back.
    void released();

private:
    explicit NamesInFlight(QObject *parent = nullptr);

    struct Entry {
        quint64 id;
        Kind kind;
        QString name;
    };
    struct Ended {
        QString key;
        Kind kind;
        QString name;
        quint64 at;
    };

    static QString nameKey(const QString &name);
    void giveBack(const QString &folder, const QString &name, quint64 id);
    void forgetEnded();

    // By folder, then by the name's composed form: the writes holding it, oldest first.
    QHash<QString, QHash<QString, QList<Entry>>> m_writing;
    QList<Ended> m_ended;
    // Opened looks by their number, with how many are open at it.
    std::map<quint64, int> m_looks;
    // Numbers reservations, looks and ends in the order they happen.
    quint64 m_counter = 0;
};

} // namespace brevanto
