/*
 * Reads rendering test inputs as text from below the directory BREVANTO_TEST_FIXTURES names.
 */
#pragma once

#include <QFile>
#include <QString>

namespace brevanto::test {

inline QString renderingFixture(const QString &name)
{
    QFile file(qEnvironmentVariable("BREVANTO_TEST_FIXTURES") + QStringLiteral("/rendering/") + name);
    // qFatal ends the whole test program, so callers get no error value.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

} // namespace brevanto::test
