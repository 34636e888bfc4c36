#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>

namespace brevanto::test {

// Runs `script` in the view's page and hands back its value (an empty one when the page never
// answers).
inline QVariant evaluate(QWebEngineView *view, const QString &script)
{
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    // A guard against a script that never answers, not a wait of the test.
    QDeadlineTimer guard(std::chrono::seconds(20));
    while (!done && !guard.hasExpired())
        QTest::qWait(5);
    return result;
}

} // namespace brevanto::test
