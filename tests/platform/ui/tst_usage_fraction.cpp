/*
 * Checks a spent amount divided by its tier's quota; the amount comes from a callback, so each row
 * fixes both the fraction and how often the callback may run.
 */
#include "platform/ui/UsageFraction.h"

#include <QtTest>

using namespace brevanto;

class UsageFractionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fraction_data()
    {
        QTest::addColumn<QString>("tier");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("reads");
        QTest::newRow("quarter of the quota") << "pro" << qint64(250) << 0.25 << 1;
        // The table has no "mystery", so the divisor is 150: 300 / 150 = 2.0.
        QTest::newRow("unknown tier counts 150") << "mystery" << qint64(300) << 2.0 << 1;
        // A quota of zero or below gives 0.0 without asking for the amount, hence no reads.
        QTest::newRow("zero quota ignores the amount") << "free" << qint64(999) << 0.0 << 0;
        QTest::newRow("negative quota ignores the amount") << "broken" << qint64(5) << 0.0 << 0;
        QTest::newRow("nothing spent") << "pro" << qint64(0) << 0.0 << 1;
        QTest::newRow("not clamped") << "pro" << qint64(1500) << 1.5 << 1;
        QTest::newRow("negative amount") << "pro" << qint64(-100) << -0.1 << 1;
    }
    void fraction()
    {
        QFETCH(QString, tier);
        QFETCH(qint64, amount);
        QFETCH(double, expected);
        QFETCH(int, reads);
        const QHash<QString, qint64> table{{"pro", 1000}, {"free", 0}, {"broken", -5}};
        // Counted inside the callback, so a needless or repeated read fails the row even where the
        // fraction is right.
        int read = 0;
        const double result = usageFraction(table, tier, [&] {
            ++read;
            return amount;
        });
        QCOMPARE(result, expected);
        QCOMPARE(read, reads);
    }
};

QTEST_GUILESS_MAIN(UsageFractionTest)
#include "tst_usage_fraction.moc"
