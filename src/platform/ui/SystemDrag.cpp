#include "SystemDrag.h"

#include <QCoreApplication>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace brevanto {

void SystemDrag::start(QMimeData *data, Qt::DropActions actions, Qt::DropAction defaultAction)
{
    // Owned here until the drag takes it.
    auto *source = new QObject;
    data->setParent(source);
    QTimer::singleShot(0, source, [source, data, actions, defaultAction] {
        auto *drag = new QDrag(source);
        data->setParent(nullptr);
        drag->setMimeData(data);
        // The platform's drag runs until the drop; only the drag's own objects are touched after.
        drag->exec(actions, defaultAction);
        source->deleteLater();
    });
}

} // namespace brevanto
