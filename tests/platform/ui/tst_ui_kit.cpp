#include "platform/ui/AlertDialog.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Chip.h"
#include "platform/ui/Icons.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/ToggleSwitch.h"

#include <QApplication>
#include <QDirIterator>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <memory>

using namespace brevanto;

namespace {

// Records appear and disappear of named screens in one shared log.
class LoggingScreen : public Screen {
public:
    LoggingScreen(QString name, QStringList *log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

protected:
    void onAppear() override { *m_log << m_name + QStringLiteral("+"); }
    void onDisappear() override { *m_log << m_name + QStringLiteral("-"); }

private:
    QString m_name;
    QStringList *m_log;
};

// Symbol names written in the screens' sources: dotted lower-case literals such as "chevron.right"
// in files that draw with the kit, and any literal handed straight to one of the kit's symbol entry
// points ("xmark").
QSet<QString> symbolNamesInSources()
{
    static const QRegularExpression dotted(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)+)\""));
    static const QRegularExpression handed(QStringLiteral(
        "(?:Icons::\\w+|IconView|iconImage|CircleButton|Chip|setSymbol)\\s*\\(\\s*(?:QStringLiteral\\(|u)?\"([^\"]+)\""));
    static const QSet<QString> fileExtensions = {QStringLiteral("json"), QStringLiteral("ini"),
                                                 QStringLiteral("plist"), QStringLiteral("svg"),
                                                 QStringLiteral("png"),  QStringLiteral("txt"),
                                                 QStringLiteral("md"),   QStringLiteral("pdf"),
                                                 QStringLiteral("html"), QStringLiteral("desktop")};
    QSet<QString> names;
    QDirIterator it(QStringLiteral(BREVANTO_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const bool drawsWithTheKit = file.fileName().contains(QLatin1String("/src/platform/ui/"))
            || text.contains(QLatin1String("#include \"platform/ui/"));
        for (auto match = dotted.globalMatch(text); drawsWithTheKit && match.hasNext();) {
            const QString name = match.next().captured(1);
            if (!fileExtensions.contains(name.section(QLatin1Char('.'), -1)))
                names.insert(name);
        }
        for (auto match = handed.globalMatch(text); match.hasNext();)
            names.insert(match.next().captured(1));
    }
    return names;
}

} // namespace

class UiKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void navigationStackDrivesAppearAndDisappear()
    {
        QStringList log;
        NavigationStack stack;
        stack.setRoot(new LoggingScreen(QStringLiteral("root"), &log));
        QVERIFY2(log.isEmpty(), "nothing appears while the stack is not on screen");
        stack.setActive(true);
        stack.push(new LoggingScreen(QStringLiteral("detail"), &log));
        stack.pop();
        stack.push(new LoggingScreen(QStringLiteral("a"), &log));
        stack.push(new LoggingScreen(QStringLiteral("b"), &log));
        stack.popToRoot();
        stack.setActive(false);
        stack.setRoot(new LoggingScreen(QStringLiteral("other"), &log));
        QCOMPARE(log, QStringList({"root+", "root-", "detail+", "detail-", "root+", "root-", "a+", "a-", "b+",
                                   "b-", "root+", "root-"}));
        QCOMPARE(stack.depth(), 1);
        stack.pop(); // the root stays
        QCOMPARE(stack.depth(), 1);
    }

    void nestedStackFollowsItsHostScreen()
    {
        QStringList log;
        NavigationStack outer;
        auto *host = new LoggingScreen(QStringLiteral("host"), &log);
        auto *inner = new NavigationStack(host);
        inner->setRoot(new LoggingScreen(QStringLiteral("inner"), &log));
        inner->bindTo(host);
        outer.setRoot(host);
        outer.setActive(true);
        outer.push(new LoggingScreen(QStringLiteral("over"), &log));
        QCOMPARE(log, QStringList({"host+", "inner+", "host-", "inner-", "over+"}));
    }

    void sheetHonoursDisabledInteractiveDismiss()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QStringList log;
        auto *sheet = new Sheet(&window, Sheet::Height::Medium);
        sheet->setContent(new LoggingScreen(QStringLiteral("prompt"), &log));
        QSignalSpy dismissed(sheet, &Sheet::dismissed);
        sheet->present();
        QVERIFY(sheet->isVisible());
        QCOMPARE(log, QStringList{QStringLiteral("prompt+")});

        sheet->setInteractiveDismissDisabled(true);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!sheet->close());
        QVERIFY(sheet->isVisible());
        QCOMPARE(dismissed.count(), 0);

        sheet->dismiss();
        QVERIFY(!sheet->isVisible());
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(log, QStringList({"prompt+", "prompt-"}));

        sheet->setInteractiveDismissDisabled(false);
        sheet->present();
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(dismissed.count(), 2);
    }

    // Alerts, prompts and sheets are layers inside the window over a dimmed backdrop, sized by
    // their content; they go with the widget that opened them.
    void boxesAreLayersInsideTheWindow()
    {
        QWidget window;
        window.resize(900, 700);
        auto *opener = new QWidget(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QList<AlertAction> reasons;
        for (const char *reason : {"Harmful or unsafe", "Sexual content", "Hate or harassment",
                                   "Inaccurate or misleading", "Other"})
            reasons.append({QString::fromLatin1(reason)});
        reasons.append({QStringLiteral("Cancel"), AlertAction::Role::Cancel});
        QPointer<QMessageBox> box = AlertDialog::confirmation(opener, QStringLiteral("Report this response"),
                                                              QStringLiteral("Why?"), reasons);
        QVERIFY(box->isVisible());
        QVERIFY(!box->isWindow());
        QCOMPARE(box->window(), &window);
        QCOMPARE(box->informativeText(), QStringLiteral("Why?"));
        QVERIFY(window.rect().contains(box->geometry()));
        // Every choice shows whole: none is narrower than its text.
        for (QAbstractButton *button : box->buttons()) {
            QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()),
                     qPrintable(button->text()));
            QVERIFY(box->rect().contains(button->geometry()));
        }
        // The backdrop covers the window and takes the clicks meant for what is behind it.
        QWidget *backdrop = box->parentWidget();
        QCOMPARE(backdrop->geometry(), window.rect());
        QVERIFY(backdrop->isVisible());

        auto *sheet = new Sheet(opener, Sheet::Height::Medium);
        auto *content = new Screen;
        content->setMinimumSize(300, 200);
        sheet->setContent(content);
        sheet->present();
        QVERIFY(!sheet->isWindow());
        QCOMPARE(sheet->window(), &window);
        QVERIFY(sheet->width() <= 540);
        QVERIFY(sheet->height() < window.height());
        QPointer<Sheet> sheetGuard(sheet);

        delete opener;
        QVERIFY(!box);
        QVERIFY(!sheetGuard);
    }

    void alertRunsTheChosenActionOnce()
    {
        QWidget window;
        window.show();
        QStringList chosen;
        QMessageBox *box = AlertDialog::confirmation(
            &window, QStringLiteral("Delete Thread"), QStringLiteral("This cannot be undone."),
            {{QStringLiteral("Delete"), AlertAction::Role::Destructive, [&] { chosen << QStringLiteral("delete"); }},
             {QStringLiteral("Cancel"), AlertAction::Role::Cancel, [&] { chosen << QStringLiteral("cancel"); }}});
        QPointer<QMessageBox> guard(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QPushButton *destructive = nullptr;
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QLatin1String("Delete"))
                destructive = qobject_cast<QPushButton *>(b);
        QVERIFY(destructive);
        destructive->click();
        QCOMPARE(chosen, QStringList{QStringLiteral("delete")});
        QTRY_VERIFY(guard.isNull());
    }

    void primaryButtonLooksDisabled()
    {
        CapsuleButton button(QStringLiteral("Continue"));
        QCOMPARE(button.fillColor(), QColor(Qt::white));
        QCOMPARE(button.labelColor(), QColor(Qt::black));
        button.setEnabled(false);
        QCOMPARE(button.fillColor().alpha(), qRound(0.3 * 255));
    }

    void chipSqueezedKeepsItsChevronClear_data()
    {
        QTest::addColumn<Chip::Style>("style");
        QTest::newRow("filled") << Chip::Style::filled;
        QTest::newRow("plain") << Chip::Style::plain;
        QTest::newRow("title") << Chip::Style::title;
    }
    // A long name in a chip given less than it asks for ends short of the chevron: the chip's
    // trailing end looks the same as with a one-letter name.
    void chipSqueezedKeepsItsChevronClear()
    {
        QFETCH(Chip::Style, style);
        auto chipWith = [style](const QString &text) {
            auto chip = std::make_unique<Chip>(text, QStringLiteral("person.fill"));
            chip->setStyle(style);
            chip->setShowsChevron(true);
            return chip;
        };
        auto longName = chipWith(QString(60, u'W'));
        auto shortName = chipWith(QStringLiteral("A"));
        QVERIFY(longName->sizeHint().width() > 300);
        QCOMPARE(longName->sizeHint().height(), shortName->sizeHint().height());
        const QSize squeezed(160, shortName->sizeHint().height());
        longName->resize(squeezed);
        shortName->resize(squeezed);
        const QImage tailOfLong = longName->grab().toImage().copy(squeezed.width() - 22, 0, 22, squeezed.height());
        const QImage tailOfShort = shortName->grab().toImage().copy(squeezed.width() - 22, 0, 22, squeezed.height());
        QCOMPARE(tailOfLong, tailOfShort);
        // And the chevron is there to see, not an empty end.
        auto noChevron = chipWith(QStringLiteral("A"));
        noChevron->setShowsChevron(false);
        noChevron->resize(squeezed);
        QVERIFY(noChevron->grab().toImage().copy(squeezed.width() - 22, 0, 22, squeezed.height()) != tailOfShort);
    }

    void switchClickFlipsOrAsks_data()
    {
        QTest::addColumn<bool>("asksFirst");
        QTest::newRow("flips at once") << false;
        QTest::newRow("asks first") << true;
    }
    // Asking first, a click only names the wanted state; the knob moves when the owner says so.
    // Either way the switch is reachable by keyboard and Space does what a click does.
    void switchClickFlipsOrAsks()
    {
        QFETCH(bool, asksFirst);
        ToggleSwitch toggle;
        toggle.setAsksFirst(asksFirst);
        toggle.resize(toggle.sizeHint());
        toggle.show();
        QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
        QSignalSpy requested(&toggle, &ToggleSwitch::toggleRequested);

        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(toggle.isOn(), !asksFirst);
        QCOMPARE(toggled.size(), asksFirst ? 0 : 1);
        QCOMPARE(requested.size(), asksFirst ? 1 : 0);
        if (asksFirst) {
            QCOMPARE(requested.at(0).at(0).toBool(), true);
            toggle.setOn(true);
        }
        QVERIFY(toggle.isOn());

        toggle.setFocus();
        QTest::keyClick(&toggle, Qt::Key_Space);
        QCOMPARE(toggle.isOn(), asksFirst);
        if (asksFirst)
            QCOMPARE(requested.last().at(0).toBool(), false);
    }

    // The state read out follows every change, also one made with the switch's signals blocked
    // (screens load a stored value that way); an owner's own description stays.
    void switchDescribesItsState()
    {
        ToggleSwitch toggle;
        QCOMPARE(toggle.accessibleDescription(), QStringLiteral("Disabled"));
        {
            const QSignalBlocker blocker(&toggle);
            toggle.setOn(true);
        }
        QCOMPARE(toggle.accessibleDescription(), QStringLiteral("Enabled"));

        toggle.setAccessibleDescription(QStringLiteral("Whether the task runs"));
        toggle.setOn(false);
        QCOMPARE(toggle.accessibleDescription(), QStringLiteral("Whether the task runs"));
    }

    void everyMappedIconIsInstalled()
    {
        QStringList missing;
        for (const QString &name : Icons::mappedSymbols()) {
            if (!QFile::exists(*Icons::resourcePath(name)))
                missing << name;
        }
        QVERIFY2(!Icons::mappedSymbols().isEmpty(), "the symbol map is compiled in");
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("mapped but not installed: ") + missing.join(u", ")));
        QVERIFY(QFile::exists(QStringLiteral(":/icons/LICENSE")));
    }

    void everySymbolTheScreensUseIsMapped()
    {
        QStringList unmapped;
        for (const QString &name : symbolNamesInSources()) {
            if (!Icons::resourcePath(name))
                unmapped << name;
        }
        unmapped.sort();
        QVERIFY(symbolNamesInSources().contains(QStringLiteral("xmark")));
        QVERIFY2(unmapped.isEmpty(), qPrintable(QStringLiteral("no icon for: ") + unmapped.join(u", ")));
    }

    void unmappedSymbolDrawsAPlaceholder()
    {
        const QPixmap placeholder = Icons::pixmap(QStringLiteral("no.such.symbol"), 24, Qt::white);
        const QPixmap real = Icons::pixmap(QStringLiteral("chevron.right"), 24, Qt::white);
        QCOMPARE(placeholder.size(), QSize(24, 24));
        QVERIFY(placeholder.toImage() != real.toImage());
        // Something is drawn, so a missing icon is visible rather than blank.
        const QImage image = placeholder.toImage();
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(drawn);
    }

    void iconTakesTheAskedColour()
    {
        const QImage image = Icons::pixmap(QStringLiteral("xmark"), 48, QColor(0, 128, 247)).toImage();
        bool accentFound = false;
        for (int y = 0; y < image.height() && !accentFound; ++y)
            for (int x = 0; x < image.width() && !accentFound; ++x) {
                const QColor c = image.pixelColor(x, y);
                accentFound = c.alpha() == 255 && c.red() == 0 && c.green() == 128 && c.blue() == 247;
            }
        QVERIFY(accentFound);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StyleSheet::install(app);
    UiKit test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ui_kit.moc"
