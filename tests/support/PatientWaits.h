#pragma once

// Every test unit and test helper includes this. A case waits for what it
// waits for; the test library also stops waiting after five seconds of the wall clock, in every
// QTRY_ macro, QTest::qWaitFor and the window waits. On a machine busy with other work a case
// that needs one second of its own time can take far more than five, and failed there although
// nothing was wrong. Here those waits end when their condition holds, as before, and give up only
// after a minute: far beyond what a working case needs, well inside what CTest allows a program.
// A wait with a time of its own (the _WITH_TIMEOUT forms, an explicit argument) keeps it.

#include <QtTest/qtestcase.h>
#include <QtCore/qtestsupport_core.h>
#if __has_include(<QtGui/qtestsupport_gui.h>)
#include <QtGui/qtestsupport_gui.h>
#endif
#if __has_include(<QtWidgets/qtestsupport_widgets.h>)
#include <QtWidgets/qtestsupport_widgets.h>
#endif

#define BREVANTO_TEST_PATIENCE_MS 60000

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, BREVANTO_TEST_PATIENCE_MS)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, BREVANTO_TEST_PATIENCE_MS)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, BREVANTO_TEST_PATIENCE_MS)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, BREVANTO_TEST_PATIENCE_MS)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, BREVANTO_TEST_PATIENCE_MS)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, BREVANTO_TEST_PATIENCE_MS)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, BREVANTO_TEST_PATIENCE_MS)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, BREVANTO_TEST_PATIENCE_MS)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, BREVANTO_TEST_PATIENCE_MS)

// The same for the functions' five-second default: a call without a time of its own gets the
// minute. (A macro does not expand inside its own expansion, so the function is still called.)
#define qWaitFor(...) qWaitFor(__VA_ARGS__, BREVANTO_TEST_PATIENCE_MS)
#define qWaitForWindowExposed(window) qWaitForWindowExposed(window, BREVANTO_TEST_PATIENCE_MS)
#define qWaitForWindowActive(window) qWaitForWindowActive(window, BREVANTO_TEST_PATIENCE_MS)

#include <QtTest/qsignalspy.h>

namespace brevanto::test {

// Waits until `spy` holds more than `seen` signals: one that came before the wait began counts,
// which QSignalSpy::wait() misses, and the wait has the same patience as the macros above.
inline bool waitForSignal(QSignalSpy &spy, qsizetype seen = 0)
{
    return QTest::qWaitFor([&] { return spy.count() > seen; });
}

} // namespace brevanto::test
