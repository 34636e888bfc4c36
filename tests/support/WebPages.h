#pragma once

#include "PatientWaits.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cmath>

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

// Waits until the view's page has loaded and says whether it loaded. A load that ended before the
// wait began counts as well: a test finds a preview's view only once the preview made it, and by
// then the page may be there already. Such a page is no longer loading, its document is complete
// and it is no longer the blank one a new view starts on.
inline bool waitForLoad(QWebEngineView *view,
                        std::chrono::milliseconds patience = std::chrono::milliseconds(BREVANTO_TEST_PATIENCE_MS))
{
    if (!view)
        return false;
    QWebEnginePage *page = view->page();
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    if (!page->isLoading()) {
        const QString shown =
            evaluate(view, QStringLiteral("document.readyState === 'complete' ? location.href : ''")).toString();
        if (loaded.isEmpty() && !shown.isEmpty() && shown != QLatin1String("about:blank"))
            return !shown.startsWith(QLatin1String("chrome-error:"));
    }
    if (!(QTest::qWaitFor)([&] { return !loaded.isEmpty(); }, int(patience.count())))
        return false;
    return loaded.first().first().toBool();
}

// How well each text matched by `selector` stands out from the ground it is drawn on, as the
// contrast ratio of the two colours (1: invisible, 21: black on white). The ground is the nearest
// painted one of the element and its ancestors, else the view's background.
inline QList<qreal> textContrasts(QWebEngineView *view, const QString &selector)
{
    const QString script = QStringLiteral(
        "(function () {"
        "  function bare(c) { return c === 'transparent' || /^rgba\\(.*,\\s*0\\)$/.test(c); }"
        "  var out = [];"
        "  document.querySelectorAll('%1').forEach(function (e) {"
        "    var ground = '';"
        "    for (var a = e; a; a = a.parentElement) {"
        "      var b = getComputedStyle(a).backgroundColor;"
        "      if (!bare(b)) { ground = b; break; }"
        "    }"
        "    out.push(getComputedStyle(e).color + '|' + ground);"
        "  });"
        "  return out.join(';');"
        "})()").arg(selector);
    const auto parse = [](const QString &css) {
        QList<qreal> parts;
        static const QRegularExpression number(QStringLiteral("[\\d.]+"));
        for (auto match = number.globalMatch(css); match.hasNext();)
            parts.append(match.next().captured().toDouble());
        if (parts.size() < 3)
            return QColor();
        return QColor(int(parts[0]), int(parts[1]), int(parts[2]));
    };
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    QList<qreal> contrasts;
    const QString found = evaluate(view, script).toString();
    for (const QString &pair : found.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString text = pair.section(QLatin1Char('|'), 0, 0);
        const QString ground = pair.section(QLatin1Char('|'), 1);
        const qreal a = luminance(parse(text));
        const qreal b = luminance(ground.isEmpty() ? view->page()->backgroundColor() : parse(ground));
        contrasts.append((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
    }
    return contrasts;
}

} // namespace brevanto::test
