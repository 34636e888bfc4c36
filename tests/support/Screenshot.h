#pragma once

#include <QString>
#include <QWidget>

namespace brevanto::test {

// Set BREVANTO_SCREENSHOT_DIR to keep pictures of the screens a test shows, as <name>.png.
inline void keepScreenshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("BREVANTO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace brevanto::test
