#pragma once

#include "PatientWaits.h"

#include <QColor>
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
#include <memory>
#include <source_location>

namespace brevanto::test {

namespace detail {

// A script's answer, shared by the wait and the page's callback. The page may answer after the wait
// gave up, or as it is destroyed with a case that failed: it then writes here, into what the
// callback itself keeps alive, never into the frame of a wait that has returned.
struct ScriptAnswer {
    QVariant value;
    bool answered = false;
};

// Fails the running test function with `why`, at the caller's place.
inline void failAt(const QString &why, const std::source_location &where)
{
    QTest::qFail(qPrintable(why), where.file_name(), int(where.line()));
}

inline QString pageState(QWebEnginePage *page)
{
    const QString loading = page->isLoading() ? QStringLiteral("still loading") : QStringLiteral("not loading");
    return QStringLiteral("%1, %2").arg(page->url().toString(QUrl::RemoveQuery).left(200), loading);
}

} // namespace detail

// Runs `script` in the view's page and hands back its value. A page that does not answer within
// the tests' patience fails the running test function, saying which page and which script, and
// gives an empty value; once the function has failed, no further script is run.
inline QVariant evaluate(QWebEngineView *view, const QString &script,
                         const std::source_location &where = std::source_location::current())
{
    if (QTest::currentTestFailed())
        return {};
    if (!view) {
        detail::failAt(QStringLiteral("no web view to run a script in"), where);
        return {};
    }
    auto answer = std::make_shared<detail::ScriptAnswer>();
    view->page()->runJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->answered = true;
    });
    if (!(QTest::qWaitFor)([&answer] { return answer->answered; }, BREVANTO_TEST_PATIENCE_MS)) {
        detail::failAt(QStringLiteral("the page (%1) did not answer within %2 s: %3")
                           .arg(detail::pageState(view->page()))
                           .arg(BREVANTO_TEST_PATIENCE_MS / 1000)
                           .arg(script.simplified().left(200)),
                       where);
        return {};
    }
    return answer->value;
}

// Waits until the view's page has loaded. A load that ended before the wait began counts as well:
// a test finds a preview's view only once the preview made it, and by then the page may be there
// already. Such a page is no longer loading, its document is complete and it is no longer the
// blank one a new view starts on. A page that does not load within `patience`, or fails to load,
// fails the running test function, saying which and why; the answer says whether it loaded.
inline bool waitForLoad(QWebEngineView *view,
                        std::chrono::milliseconds patience = std::chrono::milliseconds(BREVANTO_TEST_PATIENCE_MS),
                        const std::source_location &where = std::source_location::current())
{
    if (!view) {
        detail::failAt(QStringLiteral("no web view to wait for"), where);
        return false;
    }
    QWebEnginePage *page = view->page();
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    if (!page->isLoading()) {
        const QString shown =
            evaluate(view, QStringLiteral("document.readyState === 'complete' ? location.href : ''"), where).toString();
        if (QTest::currentTestFailed())
            return false;
        if (loaded.isEmpty() && !shown.isEmpty() && shown != QLatin1String("about:blank")) {
            if (!shown.startsWith(QLatin1String("chrome-error:")))
                return true;
            detail::failAt(QStringLiteral("the page failed to load (%1)").arg(detail::pageState(page)), where);
            return false;
        }
    }
    if (!(QTest::qWaitFor)([&loaded] { return !loaded.isEmpty(); }, int(patience.count()))) {
        detail::failAt(QStringLiteral("the page did not finish loading within %1 s (%2)")
                           .arg(patience.count() / 1000)
                           .arg(detail::pageState(page)),
                       where);
        return false;
    }
    if (!loaded.first().first().toBool()) {
        detail::failAt(QStringLiteral("the page failed to load (%1)").arg(detail::pageState(page)), where);
        return false;
    }
    return true;
}

// How well each text matched by `selector` stands out from the ground it is drawn on, as the
// contrast ratio of the two colours (1: invisible, 21: black on white). The ground is the nearest
// painted one of the element and its ancestors, else the view's background.
inline QList<qreal> textContrasts(QWebEngineView *view, const QString &selector,
                                  const std::source_location &where = std::source_location::current())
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
    const QString found = evaluate(view, script, where).toString();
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
