#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

namespace brevanto {

// An editor's save as the person meets it, the same in every editor. From the press of Save until
// the service answers, the form takes no edit (FormLock) and its ways out (Cancel, Escape, the
// sheet's close) wait for the answer: nothing is created or changed behind a form the person
// believes cancelled, and the answer is told in the form, which closes when the save went through
// and says why when not. A form that goes anyway while its save runs (a notification or a link
// replaced its screen, the window was closed) leaves the save to end by itself, and a failure is
// then told in the window the form was in: no save that was started ends untold.
class FormSave : public QObject {
    Q_OBJECT
public:
    // Where the end of one save is told, taken along by the save when it starts.
    class Outcome {
    public:
        // A save started without a form (its model driven on its own) shows its failure itself.
        Outcome() = default;

        // The form went while the save ran: its failure is the window's to tell.
        bool formGone() const { return m_hadForm && !m_form; }
        // Tells the failure of a save whose form went: an alert in the window the form was in
        // (nothing when that went too: the application is closing).
        void tellFailure(const QString &message) const;

    private:
        friend class FormSave;
        QPointer<QWidget> m_form;
        QPointer<QWidget> m_window;
        QString m_failureTitle;
        bool m_hadForm = false;
    };

    // `form`: the editor's screen, which owns this. `failureTitle`: the title of the alert that
    // tells a failure once the form has gone ("Could not save environment").
    FormSave(QWidget *form, QString failureTitle);

    // What the person edits (or a widget holding it all).
    void setFields(QList<QWidget *> fields);
    // The form's own ways out (its Cancel): greyed while a save runs.
    void setWaysOut(QList<QAbstractButton *> waysOut);

    bool isSaving() const { return m_saving; }
    // Set while the form's save runs.
    void setSaving(bool saving);

    // The form is left through `leave` (its dismiss), unless a save runs: the form then waits for
    // the answer, whichever way out was taken (the toolbar's Cancel, a key, a notification).
    void leave(const std::function<void()> &leave) const;

    // Where a save starting now tells its end.
    Outcome outcome() const;

private:
    void hold();

    QPointer<QWidget> m_form;
    QString m_failureTitle;
    QList<QPointer<QWidget>> m_fields;
    QList<QPointer<QAbstractButton>> m_waysOut;
    bool m_saving = false;
};

} // namespace brevanto
