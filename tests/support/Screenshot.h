#pragma once

#include <QImage>
#include <QString>
#include <QTest>
#include <QWidget>

namespace brevanto::test {

// Set BREVANTO_SCREENSHOT_DIR to keep pictures of the screens a test shows, as <name>.png, each
// taken once what the screen just changed has been laid out and painted.
inline void keepScreenshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("BREVANTO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(50);
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The same for a picture the test took itself.
inline void keepScreenshot(const QImage &picture, const QString &name)
{
    const QString dir = qEnvironmentVariable("BREVANTO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace brevanto::test
