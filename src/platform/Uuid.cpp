/*
 * Makes identifiers with a replaceable generator, or with QUuid when none is set, and checks their
 * form.
 */
#include "Uuid.h"

#include <QRegularExpression>
#include <QUuid>

namespace brevanto {

namespace {
std::function<QString()> &generator()
{
    static std::function<QString()> g;
    return g;
}
} // namespace

QString Uuid::make()
{
    if (const auto &g = generator())
        return g();
    // QUuid writes lower-case digits, which isCanonical() would reject.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void Uuid::setGenerator(std::function<QString()> g)
{
    generator() = std::move(g);
}

bool Uuid::isCanonical(const QString &text)
{
    // Any hexadecimal version digit passes; only case and grouping count.
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern.match(text).hasMatch();
}

} // namespace brevanto
