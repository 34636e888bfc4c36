/*
 * Hands each line to the installed sink if there is one, and otherwise prints it as UTF-8 and
 * flushes at once, so piped output is not held back.
 */
#include "Console.h"

#include <cstdio>

namespace brevanto {

namespace {
std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> s;
    return s;
}
} // namespace

void Console::line(const QString &text)
{
    if (const auto &s = sink()) {
        s(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stdout, "%s\n", bytes.constData());
    std::fflush(stdout);
}

void Console::setSink(std::function<void(const QString &)> s)
{
    sink() = std::move(s);
}

} // namespace brevanto
