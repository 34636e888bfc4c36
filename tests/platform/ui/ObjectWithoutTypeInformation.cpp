// Built without run-time type information (see CMakeLists.txt): its class's table of virtual
// functions carries no type, as in the browser engine's library.
#include "ObjectWithoutTypeInformation.h"

#include <QObject>

namespace {

class Untyped : public QObject {
public:
    Untyped(QObject *parent, QList<QEvent::Type> *heard)
        : QObject(parent)
        , m_heard(heard)
    {
    }

    bool event(QEvent *event) override
    {
        m_heard->append(event->type());
        return QObject::event(event);
    }

private:
    QList<QEvent::Type> *m_heard;
};

} // namespace

QObject *makeObjectWithoutTypeInformation(QObject *parent, QList<QEvent::Type> *heard)
{
    return new Untyped(parent, heard);
}
