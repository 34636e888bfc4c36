#include "SystemDrag.h"

#include <QCoreApplication>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace brevanto {

namespace {

SystemDrag::Taker &taker()
{
    static SystemDrag::Taker instance;
    return instance;
}

} // namespace

void SystemDrag::setTaker(Taker function)
{
    taker() = std::move(function);
}

void SystemDrag::start(QMimeData *data, Qt::DropActions actions, Qt::DropAction defaultAction)
{
    // Owned here until the drag takes it.
    auto *source = new QObject;
    data->setParent(source);
    QTimer::singleShot(0, source, [source, data, actions, defaultAction] {
        if (taker()) {
            data->setParent(nullptr);
            taker()(data);
            source->deleteLater();
            return;
        }
        auto *drag = new QDrag(source);
        data->setParent(nullptr);
        drag->setMimeData(data);
        // The platform's drag runs until the drop; only the drag's own objects are touched after.
        drag->exec(actions, defaultAction);
        source->deleteLater();
    });
}

} // namespace brevanto
