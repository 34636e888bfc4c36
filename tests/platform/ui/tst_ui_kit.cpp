#include "Names.h"
#include "Popups.h"
#include "UnreadableMiddle.h"

#include "platform/Text.h"
#include "platform/ui/AlertDialog.h"
#include "platform/ui/BackKeys.h"
#include "platform/ui/Banner.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Chip.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/KeyboardLanding.h"
#include "platform/ui/KeyboardPlace.h"
#include "platform/ui/RecordRow.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MenuButton.h"
#include "platform/ui/NameFit.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/OneLineLabel.h"
#include "platform/ui/ReadStateView.h"
#include "platform/ui/PlainToolTips.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StepStack.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/SystemDrag.h"
#include "platform/ui/TextButton.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/TextPrompt.h"
#include "platform/ui/ToggleSwitch.h"

#include <QActionGroup>
#include <QApplication>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QMenu>
#include <QMimeData>
#include <QTextDocument>
#include <QToolTip>
#include "ToolTips.h"
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include "PatientWaits.h"

using namespace brevanto;
using brevanto::test::topmostPopup;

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

// A form that says whether it holds typing it has not saved, as its model would.
class TypingScreen : public Screen {
public:
    using Screen::Screen;
    bool typed = false;
    bool holdsUnsavedTyping() const override { return typed; }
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

// The lines of the product's code (comments left out) that match `pattern`, as "file:line: text",
// but those `allowed` lets pass.
QStringList productCodeMatching(const QRegularExpression &pattern,
                                const std::function<bool(const QString &file, const QString &code)> &allowed = {})
{
    QStringList found;
    QDirIterator it(QStringLiteral(BREVANTO_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) {
            found << file.fileName() + QStringLiteral(": cannot be read");
            continue;
        }
        int number = 0;
        for (const QByteArray &bytes : file.readAll().split('\n')) {
            ++number;
            const QString line = QString::fromUtf8(bytes);
            const QString code = line.section(QStringLiteral("//"), 0, 0);
            if (pattern.match(code).hasMatch() && !(allowed && allowed(file.fileName(), code)))
                found << QStringLiteral("%1:%2: %3").arg(file.fileName()).arg(number).arg(line.trimmed());
        }
    }
    return found;
}

// Dialogs (alerts, prompts, sheets) shown in a window right now.
QList<QDialog *> shownDialogs(QWidget *window)
{
    QList<QDialog *> shown;
    for (QDialog *dialog : window->findChildren<QDialog *>())
        if (dialog->isVisible())
            shown << dialog;
    return shown;
}

// Opens one kind of kit dialog from `opener`.
QDialog *openDialog(const QString &kind, QWidget *opener, QStringList *log)
{
    if (kind == QLatin1String("alert"))
        return AlertDialog::confirmation(opener, QStringLiteral("Delete?"), QStringLiteral("Gone for good."),
                                         {{QStringLiteral("Delete"), AlertAction::Role::Destructive, [log] { *log << QStringLiteral("delete"); }},
                                          {QStringLiteral("Cancel"), AlertAction::Role::Cancel, [log] { *log << QStringLiteral("cancel"); }}});
    if (kind == QLatin1String("prompt"))
        return TextPrompt::present(opener, QStringLiteral("Rename"), QString(), QString(), QStringLiteral("old"),
                                   {{QStringLiteral("Cancel"), TextPrompt::Action::Role::Cancel, [log](const QString &) { *log << QStringLiteral("cancel"); }},
                                    {QStringLiteral("Save"), TextPrompt::Action::Role::Default, [log](const QString &) { *log << QStringLiteral("save"); }}});
    auto *sheet = new Sheet(opener, Sheet::Height::Medium);
    sheet->setContent(new Screen);
    sheet->present();
    return sheet;
}

void settleDeletions()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// What the tooltip shows as the pointer rests on a row of `window` whose tooltip is `text`
// (empty when no tip shows).
QString toolTipShownOver(QWidget &window, const QString &text)
{
    PlainToolTips::install(*qApp);
    auto *row = new QWidget(&window);
    row->resize(100, 40);
    row->show();
    row->setToolTip(text);
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(row, &help);
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }))
        return {};
    const QString shown = test::shownToolTip();
    QToolTip::hideText();
    delete row;
    return shown;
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

    // A page taken off the stack gives the keyboard that went with it back to the page under it:
    // to the control that had it as the page was pushed, else to the page itself, never on to
    // the next control of the window (here the button beside the stack). A keyboard elsewhere
    // stays there.
    void keyboardComesBackWhenAPageGoes_data()
    {
        QTest::addColumn<bool>("openerStays");
        QTest::addColumn<bool>("keyboardOnThePage");
        QTest::newRow("back to the control it came from") << true << true;
        QTest::newRow("that control gone: to the page") << false << true;
        QTest::newRow("keyboard elsewhere: left there") << true << false;
    }

    void keyboardComesBackWhenAPageGoes()
    {
        QFETCH(bool, openerStays);
        QFETCH(bool, keyboardOnThePage);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *beside = new QPushButton(QStringLiteral("Beside"));
        layout->addWidget(beside);
        auto *stack = new NavigationStack;
        layout->addWidget(stack);
        auto *root = new QWidget;
        auto *rootLayout = new QVBoxLayout(root);
        rootLayout->addWidget(new QPushButton(QStringLiteral("First")));
        QPointer<QPushButton> opener = new QPushButton(QStringLiteral("Opener"));
        rootLayout->addWidget(opener);
        stack->setRoot(root);
        stack->setActive(true);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        opener->setFocus();
        auto *page = new QWidget;
        auto *field = new QLineEdit(page);
        (new QVBoxLayout(page))->addWidget(field);
        stack->push(page);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        if (!openerStays)
            delete opener.data();
        if (!keyboardOnThePage)
            beside->setFocus();
        stack->pop();
        if (!keyboardOnThePage)
            QCOMPARE(QApplication::focusWidget(), beside);
        else if (openerStays)
            QCOMPARE(QApplication::focusWidget(), opener.data());
        else
            QCOMPARE(QApplication::focusWidget(), root);
    }

    // What a read gave, made before its screen is built (as a screen's member is): it opens no
    // window of its own, so the keyboard stays in the application's window, and it shows as its
    // layout takes it unless the read is done.
    void aReadStateMadeBeforeItsScreenOpensNoWindow_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("shows");
        QTest::newRow("loading") << 0 << true;
        QTest::newRow("not read") << 1 << true;
        QTest::newRow("loaded") << 2 << false;
    }
    void aReadStateMadeBeforeItsScreenOpensNoWindow()
    {
        QFETCH(int, state);
        QFETCH(bool, shows);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        for (const auto look : {ReadStateView::Look::line, ReadStateView::Look::panel}) {
            auto *view = new ReadStateView(look);
            view->setTexts(QStringLiteral("Loading"), QStringLiteral("Failed to load"));
            if (state == 1)
                view->setState(ReadState::notRead(QStringLiteral("The service is unavailable"), [] {}));
            else if (state == 2)
                view->setState(ReadState::loaded());
            QVERIFY(!view->isVisible());
            QCOMPARE(QApplication::activeWindow(), &window);
            QVERIFY(field->hasFocus());
            layout->addWidget(view);
            QCoreApplication::sendPostedEvents(); // a layout shows what it takes a moment later
            QCOMPARE(view->isVisible(), shows);
            QCOMPARE(QApplication::activeWindow(), &window);
            QVERIFY(field->hasFocus());
        }
    }

    // A part of a screen that changes its own step (a card linked, a code verified): the keyboard
    // on the step that goes lands on the part itself, never on the next step's first control (a
    // Disconnect whose Space or Return would undo the step at once); an emptied field that the
    // next step asks to be filled takes it. A keyboard elsewhere stays where it is.
    void stepChangeLeavesTheKeyboardWhereNoKeyActs_data()
    {
        QTest::addColumn<bool>("keyboardOnTheStep");
        QTest::addColumn<QString>("nextStepFirst");
        QTest::addColumn<QString>("lands");
        QTest::newRow("next step begins with a button") << true << "button" << "card";
        QTest::newRow("next step begins with an empty field") << true << "empty field" << "field";
        QTest::newRow("next step begins with a filled field") << true << "filled field" << "card";
        QTest::newRow("keyboard elsewhere") << false << "button" << "elsewhere";
    }

    void stepChangeLeavesTheKeyboardWhereNoKeyActs()
    {
        QFETCH(bool, keyboardOnTheStep);
        QFETCH(QString, nextStepFirst);
        QFETCH(QString, lands);
        QWidget window;
        window.resize(500, 400);
        auto *screen = new Screen(&window);
        screen->resize(window.size());
        auto *column = new QVBoxLayout(screen);
        auto *elsewhere = new QLineEdit(screen);
        column->addWidget(elsewhere);
        auto *card = new QWidget(screen);
        column->addWidget(card);
        column->addStretch(1);
        auto *cardColumn = new QVBoxLayout(card);
        auto *steps = new StepStack(card, StepStack::Sizing::shownPage);
        steps->setLanding(card);
        cardColumn->addWidget(steps);
        auto *verify = new QPushButton(QStringLiteral("Verify"));
        steps->addWidget(verify);
        auto *next = new QWidget;
        auto *nextColumn = new QVBoxLayout(next);
        auto *field = new QLineEdit(next);
        if (nextStepFirst == QLatin1String("filled field"))
            field->setText(QStringLiteral("me@example.com"));
        if (nextStepFirst != QLatin1String("button"))
            nextColumn->addWidget(field);
        else
            field->hide();
        int undone = 0;
        auto *disconnect = new QPushButton(QStringLiteral("Disconnect"), next);
        connect(disconnect, &QPushButton::clicked, disconnect, [&undone] { ++undone; });
        nextColumn->addWidget(disconnect);
        // Wrapped lines: a page whose height follows its width, which a stack asks of every page.
        for (int line = 0; line < 4; ++line) {
            auto *words = new QLabel(QStringLiteral("A line of the linked step that wraps where the card ends"), next);
            words->setWordWrap(true);
            nextColumn->addWidget(words);
        }
        steps->addWidget(next);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        (keyboardOnTheStep ? static_cast<QWidget *>(verify) : elsewhere)->setFocus();
        QTRY_VERIFY(QApplication::focusWidget());

        steps->setCurrentWidget(next);
        QWidget *expected = lands == QLatin1String("card") ? card : lands == QLatin1String("field") ? static_cast<QWidget *>(field) : elsewhere;
        QCOMPARE(QApplication::focusWidget(), expected);
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return})
            QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(undone, 0);
        // The card is as tall as the step it shows, the taller one now, the short one again after.
        QTRY_COMPARE(steps->height(), next->heightForWidth(steps->width()));
        steps->setCurrentWidget(verify);
        QTRY_COMPARE(steps->height(), verify->sizeHint().height());
    }

    // A box of several answers none of which is the safe one (a report's categories, a record's
    // options, a delete) opens with none of them taking Return or Space: the person chooses.
    // A box whose answer is safe (the one that keeps both, an alert's OK) answers Return with it.
    void aBoxOfSeveralAnswersTakesNoKeyUnasked_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("returnAnswers");
        const QString none;
        QTest::newRow("four categories and Cancel")
            << QStringList{"Harmful", "Inaccurate", "Privacy", "Other", "Cancel"} << none << none;
        QTest::newRow("Edit, Delete and Cancel") << QStringList{"Edit", "Delete!", "Cancel"} << none << none;
        QTest::newRow("Delete and Cancel") << QStringList{"Delete!", "Cancel"} << none << none;
        QTest::newRow("Replace, Keep Both and Cancel")
            << QStringList{"Replace!", "Keep Both", "Cancel"} << "Keep Both" << "Keep Both";
        QTest::newRow("OK alone") << QStringList{"OK"} << none << "OK";
    }

    void aBoxOfSeveralAnswersTakesNoKeyUnasked()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, preferred);
        QFETCH(QString, returnAnswers);
        Screen window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QStringList chosen;
        QList<AlertAction> actions;
        for (QString answer : answers) {
            AlertAction::Role role = AlertAction::Role::Default;
            if (answer.endsWith(QLatin1Char('!'))) {
                answer.chop(1);
                role = AlertAction::Role::Destructive;
            } else if (answer == QLatin1String("Cancel")) {
                role = AlertAction::Role::Cancel;
            } else if (answer == preferred) {
                role = AlertAction::Role::Preferred;
            }
            actions.append({answer, role, [&chosen, answer] { chosen << answer; }});
        }
        QPointer<QMessageBox> box = AlertDialog::confirmation(&window, QStringLiteral("Report this response"), QString(), actions);
        QTRY_VERIFY(box->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == box);
        QCoreApplication::processEvents();
        if (returnAnswers.isEmpty()) {
            auto *onAnswer = qobject_cast<QPushButton *>(QApplication::focusWidget());
            QVERIFY2(!onAnswer, qPrintable(QStringLiteral("the keyboard is on the box, not on ")
                                           + (onAnswer ? onAnswer->text() : QString())));
            for (QPushButton *button : box->findChildren<QPushButton *>())
                QVERIFY2(!button->isDefault(), qPrintable(button->text() + QStringLiteral(" is not Return's")));
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
                QTest::keyClick(QApplication::focusWidget(), key);
            QCoreApplication::processEvents();
            QVERIFY2(chosen.isEmpty(), qPrintable(QStringLiteral("answered: ") + chosen.join(QStringLiteral(", "))));
            QVERIFY(box && box->isVisible());
            // Tab reaches the answers in order; the one reached is the one Return gives.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto *first = qobject_cast<QPushButton *>(QApplication::focusWidget());
            QVERIFY(first && box->isAncestorOf(first));
            const QString reached = first->text();
            QTest::keyClick(first, Qt::Key_Return);
            QTRY_VERIFY(!box);
            QCOMPARE(chosen, QStringList{reached});
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY(!box);
            QCOMPARE(chosen, QStringList{returnAnswers});
        }
    }

    // A box gives the keyboard back to the place it was opened from, also when what lay under it
    // was drawn again meanwhile (a list's rows built anew as its model changed): to the control
    // that stands where the opener stood, else to what held it; never to the window's first
    // control (a toolbar's sidebar toggle, whose Space then hides the sidebar).
    void focusGoesBackToTheSamePlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("meanwhile");
        for (const char *kind : {"sheet", "alert"}) {
            for (const char *meanwhile : {"rows drawn again", "row gone", "rows drawn again as it closes"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(meanwhile))))
                    << QString::fromLatin1(kind) << QString::fromLatin1(meanwhile);
        }
    }

    void focusGoesBackToTheSamePlace()
    {
        QFETCH(QString, kind);
        QFETCH(QString, meanwhile);
        QWidget window;
        window.resize(900, 700);
        auto *column = new QVBoxLayout(&window);
        auto *toggle = new QPushButton(QStringLiteral("Sidebar"), &window); // the window's first control
        column->addWidget(toggle);
        auto *screen = new Screen(&window);
        screen->setOnScreen(true);
        column->addWidget(screen);
        auto *screenColumn = new QVBoxLayout(screen);
        screenColumn->addWidget(new QPushButton(QStringLiteral("Create Key"), screen));
        auto *list = new QWidget(screen);
        auto *rows = new QVBoxLayout(list);
        screenColumn->addWidget(list);
        QStringList log;
        QList<QPointer<QWidget>> shown;
        // Rows built anew, the old ones deleted at once or, as a list does from a signal, later.
        const auto drawRows = [&](const QStringList &names, bool later = false) {
            for (QWidget *row : std::as_const(shown)) {
                if (later)
                    row->deleteLater();
                else
                    delete row;
            }
            shown.clear();
            for (const QString &name : names) {
                auto *row = new QWidget(list);
                auto *line = new QHBoxLayout(row);
                line->addWidget(new QLabel(name, row));
                auto *revoke = new QPushButton(QStringLiteral("Revoke"), row);
                revoke->setAccessibleName(QStringLiteral("Revoke %1").arg(name));
                connect(revoke, &QPushButton::clicked, screen, [&, kind] { openDialog(kind, screen, &log); });
                line->addWidget(revoke);
                rows->addWidget(row);
                shown << row;
            }
        };
        drawRows({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *opener = shown.at(1)->findChild<QPushButton *>();
        opener->setFocus();
        QTest::keyClick(opener, Qt::Key_Space);
        QDialog *box = shownDialogs(&window).value(0);
        QVERIFY(box);
        QTRY_VERIFY(box->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == box);
        const bool gone = meanwhile == QLatin1String("row gone");
        const QStringList names{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
        if (meanwhile.endsWith(QLatin1String("as it closes")))
            connect(box, &QDialog::finished, screen, [&] { drawRows(names, true); });
        else
            drawRows(gone ? QStringList{QStringLiteral("one"), QStringLiteral("three")} : names);
        settleDeletions();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(shownDialogs(&window).isEmpty());
        QWidget *expected = gone ? list : shown.at(1)->findChild<QPushButton *>();
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        QVERIFY(!toggle->hasFocus());
    }

    // A record row reached with the keyboard shows the kit's ring in the accent colour, not only
    // the faint fill a pointer resting on it gives.
    // Every kind of control Tab reaches shows the keyboard with the accent ring, not only with
    // the faint fill a resting pointer gives too: a record row, a plain tool button (a panel's
    // close), a bar's text button (a toolbar's Save), a link-like text button and a form's field.
    void everyKindOfControlShowsTheKeyboardRing_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"record row", "tool button", "bar button", "text button", "form field", "card field",
                                 "accent capsule", "switch, off", "switch, on"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void everyKindOfControlShowsTheKeyboardRing()
    {
        QFETCH(QString, kind);
        FocusRing::install();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QLineEdit;
        layout->addWidget(before);
        QWidget *control = nullptr;
        if (kind == QLatin1String("record row")) {
            auto *row = new RecordRow;
            row->setTitle(QStringLiteral("Sandbox"));
            control = row;
        } else if (kind == QLatin1String("tool button")) {
            auto *button = new QToolButton;
            button->setIcon(Icons::icon(QStringLiteral("xmark"), AppTheme::textSecondary(), 16));
            button->setAutoRaise(true);
            control = button;
        } else if (kind == QLatin1String("bar button")) {
            auto *button = new QPushButton(QStringLiteral("Save"));
            button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0 8px; }"));
            control = button;
        } else if (kind == QLatin1String("text button")) {
            control = new TextButton(QStringLiteral("Sign up"), Fonts::system(14, QFont::DemiBold), AppTheme::accent());
        } else if (kind == QLatin1String("accent capsule")) {
            control = new CapsuleButton(QStringLiteral("Create Planned Task"), CapsuleButton::Style::Accent);
        } else if (kind.startsWith(QLatin1String("switch"))) {
            auto *toggle = new ToggleSwitch;
            toggle->setChecked(kind.endsWith(QLatin1String("on")));
            control = toggle;
        } else if (kind == QLatin1String("card field")) {
            auto *field = new QLineEdit;
            field->setProperty("fieldStyle", QStringLiteral("card"));
            control = field;
        } else {
            auto *field = new QLineEdit;
            field->setProperty("fieldStyle", QStringLiteral("form"));
            control = field;
        }
        layout->addWidget(control, 0, Qt::AlignLeft);
        window.resize(400, 200);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        const QImage resting = control->grab().toImage();
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_VERIFY(control->hasFocus());
        // The form field's focus look is the accent itself, the painted controls' its lighter tone;
        // on the accent's own fill the ring is white.
        const bool onAccent = kind == QLatin1String("accent capsule") || kind == QLatin1String("switch, on");
        const QList<QColor> rings = onAccent
                                        ? QList<QColor>{QColor(Qt::white)}
                                        : QList<QColor>{AppTheme::accent().lighter(130), AppTheme::accent()};
        const QImage look = control->grab().toImage();
        const auto isRing = [&rings, &look](int x, int y) {
            const QColor pixel = look.pixelColor(x, y);
            return std::any_of(rings.cbegin(), rings.cend(), [&pixel](const QColor &ring) {
                return qAbs(pixel.red() - ring.red()) < 40 && qAbs(pixel.green() - ring.green()) < 40
                    && qAbs(pixel.blue() - ring.blue()) < 40;
            });
        };
        // Round the whole control: the ring shows at the middle of each of its four sides, within
        // 4 pixels of the edge (a focus box round a button's words alone is no ring).
        const int w = look.width();
        const int h = look.height();
        for (int depth = 0; depth < 4; ++depth) {
            if (isRing(depth, h / 2) && isRing(w - 1 - depth, h / 2))
                break;
            QVERIFY2(depth < 3, qPrintable(QStringLiteral("no ring at the left or right side of %1x%2").arg(w).arg(h)));
        }
        for (int depth = 0; depth < 4; ++depth) {
            if (isRing(w / 2, depth) && isRing(w / 2, h - 1 - depth))
                break;
            QVERIFY2(depth < 3, qPrintable(QStringLiteral("no ring at the top or bottom of %1x%2").arg(w).arg(h)));
        }
        if (kind == QLatin1String("text button")) {
            // The ring goes round the words, not through them: no pixel of a letter changes.
            const QColor ground = resting.pixelColor(0, 0);
            int crossed = 0;
            for (int y = 0; y < resting.height(); ++y)
                for (int x = 0; x < resting.width(); ++x) {
                    const QColor pixel = resting.pixelColor(x, y);
                    const bool ink = qAbs(pixel.red() - ground.red()) + qAbs(pixel.green() - ground.green())
                                         + qAbs(pixel.blue() - ground.blue())
                                     > 60;
                    crossed += ink && look.pixelColor(x, y) != pixel;
                }
            QCOMPARE(crossed, 0);
        }
    }

    // A menu opened from its button with the keyboard has its first entry chosen: Return takes
    // it at once. Opened with the pointer, nothing is chosen until the pointer or a key says so.
    void menuOpenedByKeyboardChoosesItsFirstEntry()
    {
        FocusRing::install();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        layout->addWidget(field);
        auto *button = new MenuButton;
        button->setText(QStringLiteral("More"));
        layout->addWidget(button);
        auto *menu = new QMenu(button);
        QStringList chosen;
        connect(menu->addAction(QStringLiteral("New Environment")), &QAction::triggered, &window,
                [&chosen] { chosen << QStringLiteral("new"); });
        connect(menu->addAction(QStringLiteral("Other")), &QAction::triggered, &window,
                [&chosen] { chosen << QStringLiteral("other"); });
        button->setPopupMenu(menu);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_VERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY2(menu->activeAction() && menu->activeAction()->text() == QLatin1String("New Environment"),
                 "the first entry is chosen");
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(chosen, QStringList{QStringLiteral("new")});
        QTRY_VERIFY(!menu->isVisible());
        // With the pointer: nothing chosen beforehand.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(!menu->activeAction());
        menu->hide();
    }

    // Opened again with the keyboard, whatever was done in it the time before, the menu has its
    // first entry chosen and the first Down goes to the second: opened, Down, Return takes the
    // second entry. A Down in the menu had made the menu keep the keyboard for its next opening,
    // so its button no longer had it and the menu opened with nothing chosen.
    void menuOpenedByKeyboardAgain_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("first opening") << QString();
        QTest::newRow("left with Escape after a Down") << QStringLiteral("Down, Escape");
        QTest::newRow("an entry taken with Down and Return") << QStringLiteral("Down, Return");
        QTest::newRow("left with Escape") << QStringLiteral("Escape");
    }

    void menuOpenedByKeyboardAgain()
    {
        QFETCH(QString, before);
        FocusRing::install();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *button = new MenuButton;
        button->setText(QStringLiteral("File actions"));
        layout->addWidget(button);
        auto *menu = new QMenu(button);
        QStringList chosen;
        connect(menu->addAction(QStringLiteral("Download")), &QAction::triggered, &window,
                [&chosen] { chosen << QStringLiteral("download"); });
        connect(menu->addAction(QStringLiteral("Attach to Task")), &QAction::triggered, &window,
                [&chosen] { chosen << QStringLiteral("attach"); });
        button->setPopupMenu(menu);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus(Qt::TabFocusReason);
        // A key goes to the menu while it is open (it holds the keyboard), else to the button.
        const auto press = [&](Qt::Key key) {
            QTest::keyClick(menu->isVisible() ? static_cast<QWidget *>(menu) : static_cast<QWidget *>(button), key);
        };
        // The button opens with Space (Return too, in the application).
        if (!before.isEmpty()) {
            press(Qt::Key_Space);
            QTRY_VERIFY(menu->isVisible());
            for (const QString &key : before.split(QStringLiteral(", ")))
                press(key == QLatin1String("Down") ? Qt::Key_Down : key == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
            QTRY_VERIFY(!menu->isVisible());
            // An entry taken runs once the menu has closed.
            if (before.endsWith(QLatin1String("Return")))
                QTRY_COMPARE(chosen.size(), 1);
            chosen.clear();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QTRY_VERIFY(button->hasFocus());
        }
        press(Qt::Key_Space);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY2(menu->activeAction() && menu->activeAction()->text() == QLatin1String("Download"),
                 qPrintable(QStringLiteral("the first entry is chosen, not %1")
                                .arg(menu->activeAction() ? menu->activeAction()->text() : QStringLiteral("none"))));
        press(Qt::Key_Down);
        QCOMPARE(menu->activeAction() ? menu->activeAction()->text() : QString(), QStringLiteral("Attach to Task"));
        press(Qt::Key_Return);
        QTRY_COMPARE(chosen, QStringList{QStringLiteral("attach")});
    }

    // No back key throws away typing: over a screen on show that holds typed text it has not
    // saved, Escape and Alt+Left press no back control (the key is taken, and no button under the
    // keyboard moves); the screen's own Back still leaves. A screen that is not on show (hidden,
    // or sliding away out of the pointer's reach) holds nothing back.
    void backKeysLeaveNoTypingBehind_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typing");
        QTest::addColumn<bool>("goesBack");
        for (const char *key : {"Escape", "Alt+Left"}) {
            const auto row = [key](const char *typing, bool goesBack) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(key), QLatin1String(typing))))
                    << QString::fromLatin1(key) << QString::fromLatin1(typing) << goesBack;
            };
            row("nothing typed", true);
            row("typed on the screen on show", false);
            row("typed on a hidden screen", true);
            row("typed on a screen sliding away", true);
        }
    }

    void backKeysLeaveNoTypingBehind()
    {
        QFETCH(QString, key);
        QFETCH(QString, typing);
        QFETCH(bool, goesBack);
        QWidget window;
        window.resize(600, 400);
        auto *column = new QVBoxLayout(&window);
        auto *form = new TypingScreen(&window);
        auto *field = new QLineEdit(form);
        (new QVBoxLayout(form))->addWidget(field);
        column->addWidget(form);
        auto *other = new TypingScreen(&window);
        column->addWidget(other);
        auto *back = new QPushButton(QStringLiteral("Back"), &window);
        column->addWidget(back);
        BackKeys::markBackControl(back);
        int backs = 0;
        connect(back, &QAbstractButton::clicked, &window, [&backs] { ++backs; });
        BackKeys::install(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        if (typing == QLatin1String("typed on the screen on show")) {
            form->typed = true;
        } else if (typing != QLatin1String("nothing typed")) {
            other->typed = true;
            if (typing == QLatin1String("typed on a hidden screen"))
                other->hide();
            else
                other->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        const bool escape = key == QLatin1String("Escape");
        QTest::keyClick(field, escape ? Qt::Key_Escape : Qt::Key_Left, escape ? Qt::NoModifier : Qt::AltModifier);
        QCOMPARE(backs, goesBack ? 1 : 0);
        QVERIFY2(field->hasFocus(), "the keyboard stays in the field");
        // The screen's own Back is still the person's to press.
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(backs, goesBack ? 2 : 1);
    }

    // A menu of values opened with the keyboard starts on the value held (its checked entry):
    // Return keeps it, and nothing changes that the person only looked at. The value held at
    // each opening, not the one it opened with first.
    void menuOfValuesOpensOnTheValueHeld()
    {
        FocusRing::install();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *button = new MenuButton;
        button->setText(QStringLiteral("Python"));
        layout->addWidget(button);
        auto *menu = new QMenu(button);
        auto *values = new QActionGroup(menu);
        QStringList chosen;
        for (const char *value : {"Not installed", "3.11", "3.12", "3.13"}) {
            QAction *entry = menu->addAction(QString::fromLatin1(value));
            entry->setCheckable(true);
            values->addAction(entry);
            connect(entry, &QAction::triggered, &window, [&chosen, value] { chosen << QString::fromLatin1(value); });
        }
        menu->actions().at(2)->setChecked(true);
        button->setPopupMenu(menu);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus(Qt::TabFocusReason);
        // Opened on 3.12; the next value taken. Opened again: on that one, which Return keeps.
        for (const auto &[held, keys, taken] : {std::tuple{"3.12", QList<Qt::Key>{Qt::Key_Down, Qt::Key_Return}, "3.13"},
                                                std::tuple{"3.13", QList<Qt::Key>{Qt::Key_Return}, "3.13"}}) {
            QTest::keyClick(button, Qt::Key_Space);
            QTRY_VERIFY(menu->isVisible());
            QCOMPARE(menu->activeAction() ? menu->activeAction()->text() : QString(), QString::fromLatin1(held));
            for (const Qt::Key key : keys)
                QTest::keyClick(menu, key);
            QTRY_VERIFY(!menu->isVisible());
            QTRY_COMPARE(chosen, QStringList{QString::fromLatin1(taken)});
            chosen.clear();
            window.activateWindow();
            QTRY_VERIFY(button->hasFocus());
        }
    }

    // When the control with the keyboard goes (its row removed, the rows drawn anew), the
    // keyboard goes to the control now at its place: the next like it, the one before when it
    // was the last, else what the caller names, else the part that held it; never to nothing
    // (whose next Tab starts at the window's first control). A control of a role is found by its
    // role whatever it reads now.
    void keyboardGoesOnWhenItsControlGoes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("removed");
        QTest::addColumn<bool>("redrawn");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the middle row removed") << 3 << 1 << false << "row 3";
        QTest::newRow("the last row removed") << 3 << 2 << false << "row 2";
        QTest::newRow("the only row removed") << 1 << 0 << false << "field";
        QTest::newRow("the rows drawn anew, one renamed") << 3 << -1 << true << "row 2";
    }

    void keyboardGoesOnWhenItsControlGoes()
    {
        QFETCH(int, rows);
        QFETCH(int, removed);
        QFETCH(bool, redrawn);
        QFETCH(QString, expected);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        layout->addWidget(field);
        auto *strip = new QWidget;
        auto *stripLayout = new QHBoxLayout(strip);
        layout->addWidget(strip);
        QStringList names;
        for (int i = 1; i <= rows; ++i)
            names << QStringLiteral("row %1").arg(i);
        // Each row: a holder with its button, drawn from `names`; the second one's button reads
        // differently when drawn anew, as a copy's "Copied" does.
        std::function<void(bool)> draw = [&](bool renamed) {
            const QList<QWidget *> old = strip->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            for (QWidget *row : old)
                KeyboardLanding::afterGoing(row, &window, [field](QWidget *inPlace) { return inPlace ? inPlace : field; });
            for (QWidget *row : old) {
                row->hide();
                row->deleteLater();
            }
            for (qsizetype i = 0; i < names.size(); ++i) {
                auto *row = new QWidget(strip);
                auto *button = new QPushButton(renamed && i == 1 ? QStringLiteral("Copied") : QStringLiteral("Remove"), row);
                button->setObjectName(names.at(i));
                KeyboardPlace::setRole(button, QStringLiteral("remove"));
                (new QHBoxLayout(row))->addWidget(button);
                stripLayout->addWidget(row);
                const QString name = names.at(i);
                connect(button, &QAbstractButton::clicked, &window, [&, name] {
                    names.removeOne(name);
                    draw(false);
                });
            }
        };
        draw(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QPushButton *pressed = nullptr;
        QTRY_VERIFY((pressed = window.findChild<QPushButton *>(names.value(removed >= 0 ? removed : 1))) && pressed->isVisible());
        pressed->setFocus(Qt::TabFocusReason);
        if (redrawn)
            draw(true);
        else
            QTest::keyClick(pressed, Qt::Key_Space);
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing"), expected);
    }

    void sheetHonoursDisabledInteractiveDismiss()
    {
        QWidget window;
        window.resize(800, 600);
        auto *opener = new Screen(&window);
        window.show();
        QStringList log;
        auto *sheet = new Sheet(opener, Sheet::Height::Medium);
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

    // An alert of a title or a message of any length shows its start and "…", inside the
    // window: one character a megabyte long (a letter under marks, an emoji joined over and
    // over) shows its first units, and costs what a short one does.
    void alertsShowTheStartOfLongTexts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString letterUnderMarks = u'a' + QString(1 << 20, QChar(0x0301));
        QString joined = QStringLiteral("\U0001F468");
        while (joined.size() < 100 * 1024)
            joined += QStringLiteral("\u200D\U0001F469");
        QTest::newRow("a message of one letter under marks") << QStringLiteral("Failed") << letterUnderMarks;
        QTest::newRow("a title of one joined emoji") << joined << QStringLiteral("Try again.");
        QTest::newRow("a megabyte of words") << QStringLiteral("Failed") << QStringLiteral("the stage failed ").repeated(60000);
    }
    void alertsShowTheStartOfLongTexts()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        Screen window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QMessageBox> box = AlertDialog::alert(&window, title, message);
        QVERIFY(box && box->isVisible());
        const QString shownTitle = box->text();
        const QString shownMessage = box->informativeText();
        for (const auto &[shown, whole] : {std::pair{shownTitle, title}, std::pair{shownMessage, message}}) {
            if (whole.size() < 100) {
                QCOMPARE(shown, whole);
                continue;
            }
            QVERIFY2(shown.endsWith(u'…'), qPrintable(shown.right(20)));
            QVERIFY(whole.startsWith(shown.chopped(1)));
            QVERIFY2(shown.size() < 2000 * text::longestCharacter, qPrintable(QString::number(shown.size())));
        }
        QVERIFY(window.rect().contains(box->geometry()));
        box->close();
    }

    // A name that no line holds whole (a file's name written without spaces) is cut where an
    // alert quotes it, in the title's one line or the message's lines alike: its start, "…" and
    // its end (what the file is), between characters, no wider than the box.
    void alertsFitNamesWithoutSpaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inTitle");
        const QList<std::pair<const char *, QString>> names{
            {"Latin", QStringLiteral("Quarterly_revenue_forecast_and_board_summary_for_the_northern_region_").repeated(4)},
            {"Hebrew", QString::fromUtf8("סיכוםרבעונישלההכנסותוהתחזיתלדירקטוריוןבאזורהצפוני").repeated(4)},
            {"Devanagari", QString::fromUtf8("उत्तरीक्षेत्रकेलिएतिमाहीराजस्वपूर्वानुमान").repeated(5)}};
        for (const auto &[script, name] : names) {
            QTest::addRow("%s, in the title", script) << name + QStringLiteral(".txt") << true;
            QTest::addRow("%s, in the message", script) << name + QStringLiteral(".txt") << false;
        }
    }
    void alertsFitNamesWithoutSpaces()
    {
        QFETCH(QString, name);
        QFETCH(bool, inTitle);
        Screen window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString whole = inTitle ? QStringLiteral("Delete %1?").arg(name) : name;
        QPointer<QMessageBox> box = AlertDialog::confirmation(
            &window, inTitle ? whole : QStringLiteral("Delete?"), inTitle ? QStringLiteral("Gone for good.") : whole,
            {{QStringLiteral("Delete"), AlertAction::Role::Destructive}, {QStringLiteral("Cancel"), AlertAction::Role::Cancel}});
        QTRY_VERIFY(box && box->isVisible());
        // The title's label, or the view that draws the message.
        QWidget *label = inTitle ? static_cast<QWidget *>(box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                                 : box->findChild<QWidget *>(QStringLiteral("alert_message"));
        QVERIFY(label && label->isVisible());
        const QString shown = inTitle ? box->text() : box->informativeText();
        QVERIFY2(shown != whole, "shown whole, past the box's edge");
        const QString problem = test::fitProblem(whole, shown, true);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY2(shown.endsWith(inTitle ? QStringLiteral(".txt?") : QStringLiteral(".txt")), qPrintable(shown));
        QVERIFY2(NameFit::width(shown, label->font()) <= label->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 px in %2").arg(NameFit::width(shown, label->font())).arg(label->contentsRect().width())));
        QVERIFY2(window.rect().contains(box->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 label %5 min %6").arg(box->x()).arg(box->y()).arg(box->width()).arg(box->height()).arg(label->width()).arg(box->minimumWidth())));
        box->done(QDialog::Rejected);
    }

    // A banner or an alert given a message of one character a megabyte long reads no more of it
    // than it shows: the units after the message's start lie on memory no one may read. The
    // banner keeps the whole message to copy.
    void fewLinesReadOnlyTheStartOfALongCharacter_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("unit");
        for (const QString &where : {QStringLiteral("banner"), QStringLiteral("alert message"), QStringLiteral("alert title")}) {
            QTest::addRow("%s, a letter under marks", qPrintable(where)) << where << QStringLiteral("a") << QStringLiteral("\u0301");
            QTest::addRow("%s, an emoji joined over and over", qPrintable(where))
                << where << QStringLiteral("\U0001F468") << QStringLiteral("\u200D\U0001F469");
        }
    }
    void fewLinesReadOnlyTheStartOfALongCharacter()
    {
        QFETCH(QString, where);
        QFETCH(QString, start);
        QFETCH(QString, unit);
        QString readable = start;
        while (readable.size() < 70000)
            readable += unit;
        const test::TextWithUnreadableMiddle message(readable, 1 << 20, unit);
        QVERIFY(message.isValid());
        Screen window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString shown;
        if (where == QLatin1String("banner")) {
            auto *banner = new Banner(Banner::Kind::Error, message.text(), &window);
            banner->resize(600, banner->heightForWidth(600) > 0 ? banner->heightForWidth(600) : 80);
            banner->show();
            banner->grab();
            shown = banner->shownMessage();
            QCOMPARE(banner->message().size(), message.text().size());
        } else {
            const bool inTitle = where == QLatin1String("alert title");
            QPointer<QMessageBox> box = AlertDialog::alert(&window, inTitle ? message.text() : QStringLiteral("Failed"),
                                                           inTitle ? QStringLiteral("Try again.") : message.text());
            QVERIFY(box);
            box->grab();
            shown = inTitle ? box->text() : box->informativeText();
            box->close();
        }
        QVERIFY2(shown.endsWith(u'…'), qPrintable(shown.right(10)));
        QVERIFY(readable.startsWith(shown.chopped(1)));
    }

    void alertRunsTheChosenActionOnce()
    {
        Screen window;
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

    // Three or more choices stand one under the other, each as wide as the box's text: none sits
    // narrow at one side of a wide box.
    void alertChoicesInAColumnTakeTheBoxWidth()
    {
        Screen window;
        window.resize(900, 700);
        window.show();
        QPointer<QMessageBox> box = AlertDialog::alert(
            &window, QStringLiteral("Agent Options"), QStringLiteral("A name long enough to widen the box past its buttons"),
            {{QStringLiteral("Edit"), AlertAction::Role::Default, {}},
             {QStringLiteral("Delete"), AlertAction::Role::Destructive, {}},
             {QStringLiteral("Cancel"), AlertAction::Role::Cancel, {}}});
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        auto *column = box->findChild<QDialogButtonBox *>();
        auto *message = box->findChild<QWidget *>(QStringLiteral("alert_message"));
        QVERIFY(column);
        QVERIFY(message);
        QTRY_VERIFY(message->width() > 0);
        for (QAbstractButton *button : column->buttons())
            QTRY_VERIFY2(button->width() >= message->width(),
                         qPrintable(QStringLiteral("%1: %2 beside a message %3 wide").arg(button->text()).arg(button->width()).arg(message->width())));
        box->reject();
    }

    // The keyboard on an alert's destructive button makes it the default: it is filled red with
    // white words, not the accent's blue under red words, which could hardly be read.
    void destructiveDefaultReadsAsDestructive()
    {
        Screen window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QPointer<QMessageBox> box = AlertDialog::confirmation(
            &window, QStringLiteral("Log Out"), QStringLiteral("Are you sure?"),
            {{QStringLiteral("Log Out"), AlertAction::Role::Destructive, {}}, {QStringLiteral("Cancel"), AlertAction::Role::Cancel, {}}});
        QPushButton *destructive = nullptr;
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QLatin1String("Log Out"))
                destructive = qobject_cast<QPushButton *>(b);
        QVERIFY(destructive);
        destructive->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(destructive->isDefault());
        const QImage look = destructive->grab().toImage();
        const QColor fill = look.pixelColor(6, look.height() / 2);
        QVERIFY2(fill.red() > 200 && fill.blue() < 120, qPrintable(QStringLiteral("fill %1").arg(fill.name())));
        box->reject();
    }

    // A prompt's default button that cannot be pressed yet (New Folder's Create without a name)
    // looks like it: the accent fill is for a button that acts.
    void disabledDefaultButtonLooksDisabled()
    {
        Screen window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QPointer<TextPrompt> prompt = TextPrompt::present(
            &window, QStringLiteral("New Folder"), QStringLiteral("Name the folder."), QStringLiteral("Folder name"),
            QString(), {TextPrompt::Action{QStringLiteral("Cancel"), TextPrompt::Action::Role::Cancel},
                        TextPrompt::Action{QStringLiteral("Create"), TextPrompt::Action::Role::Default, [](const QString &) {}}});
        QPushButton *create = nullptr;
        for (QPushButton *button : prompt->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Create"))
                create = button;
        QVERIFY(create);
        QTRY_VERIFY(create->isVisible() && create->isDefault());
        const auto fillOf = [create] {
            const QImage look = create->grab().toImage();
            return look.pixelColor(6, look.height() / 2);
        };
        const QColor acting = fillOf();
        create->setEnabled(false);
        const QColor waiting = fillOf();
        const QColor accent = AppTheme::accent();
        const auto isAccent = [&accent](const QColor &c) {
            return qAbs(c.red() - accent.red()) < 30 && qAbs(c.green() - accent.green()) < 30 && qAbs(c.blue() - accent.blue()) < 30;
        };
        QVERIFY2(isAccent(acting), qPrintable(acting.name()));
        QVERIFY2(!isAccent(waiting) && waiting.blue() < waiting.red() + 40, qPrintable(waiting.name()));
        prompt->reject();
    }

    // A small badge drawn with the accent (an agent's model in the agent picker) is filled with a
    // faint accent and written in the accent, not plain white words on nothing.
    void accentBadgeIsFilled()
    {
        QWidget window;
        window.setProperty("surface", QStringLiteral("card"));
        window.setAttribute(Qt::WA_StyledBackground, true);
        auto *layout = new QHBoxLayout(&window);
        auto *badge = new QLabel(QStringLiteral("sonnet"));
        badge->setProperty("surface", QStringLiteral("accentBadge"));
        layout->addWidget(badge, 0, Qt::AlignLeft);
        window.resize(300, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage look = window.grab().toImage();
        const QPoint inside = badge->geometry().topLeft() + QPoint(3, badge->height() / 2);
        const QColor fill = look.pixelColor(inside);
        const QColor around = look.pixelColor(badge->geometry().left() - 4, inside.y());
        QVERIFY2(fill != around && fill.blue() > fill.red() + 15, qPrintable(fill.name() + QStringLiteral(" on ") + around.name()));
        int accentInk = 0;
        const QColor accent = AppTheme::accent();
        for (int x = badge->geometry().left(); x <= badge->geometry().right(); ++x)
            for (int y = badge->geometry().top(); y <= badge->geometry().bottom(); ++y) {
                const QColor pixel = look.pixelColor(x, y);
                accentInk += qAbs(pixel.red() - accent.red()) < 30 && qAbs(pixel.green() - accent.green()) < 30
                             && qAbs(pixel.blue() - accent.blue()) < 30;
            }
        QVERIFY2(accentInk > 10, qPrintable(QString::number(accentInk)));
    }

    // An alert that only tells something is answered by Return as by its button, wherever the
    // keyboard is inside it; an alert that asks keeps Return from choosing for the person.
    void returnAnswersAnAlertThatOnlyTells()
    {
        Screen window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QPointer<QMessageBox> told = AlertDialog::alert(&window, QStringLiteral("Error"), QStringLiteral("It failed."));
        QTRY_VERIFY(told->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == told);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(told.isNull());

        QStringList chosen;
        QPointer<QMessageBox> asked = AlertDialog::confirmation(
            &window, QStringLiteral("Delete Thread"), QString(),
            {{QStringLiteral("Delete"), AlertAction::Role::Destructive, [&] { chosen << QStringLiteral("delete"); }},
             {QStringLiteral("Cancel"), AlertAction::Role::Cancel, [&] { chosen << QStringLiteral("cancel"); }}});
        QTRY_VERIFY(asked->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == asked);
        asked->setFocus();
        QTest::keyClick(asked, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(chosen.isEmpty());
        asked->done(QDialog::Rejected);
    }

    // A dialog lives and dies with the screen that opened it: replaced (taken off a stack, which
    // hides it and deletes it later), deleted outright, or moved under another screen that the
    // person now sees, it closes and is deleted, and none of its buttons runs.
    void dialogGoesWithItsScreen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("replacement");
        for (const char *kind : {"sheet", "alert", "prompt"})
            for (const char *replacement : {"deleted", "stack root replaced", "popped", "taken off the screen"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(replacement))))
                    << QString::fromLatin1(kind) << QString::fromLatin1(replacement);
    }

    void dialogGoesWithItsScreen()
    {
        QFETCH(QString, kind);
        QFETCH(QString, replacement);
        QWidget window;
        window.resize(900, 700);
        auto *stack = new NavigationStack(&window);
        stack->resize(window.size());
        auto *root = new Screen;
        stack->setRoot(root);
        stack->setActive(true);
        auto *screen = new Screen;
        auto *button = new QPushButton(QStringLiteral("Open"), screen); // a widget inside the screen opens it
        stack->push(screen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList log;
        QPointer<QDialog> dialog(openDialog(kind, button, &log));
        QVERIFY(dialog && dialog->isVisible());

        QPointer<Screen> screenGuard(screen);
        if (replacement == QLatin1String("deleted")) {
            delete screen;
        } else if (replacement == QLatin1String("stack root replaced")) {
            stack->setRoot(new Screen);
        } else if (replacement == QLatin1String("popped")) {
            stack->pop();
        } else {
            // Hidden for good, not deleted (yet): the guard does not wait for the deletion.
            screen->setOnScreen(false);
            screen->hide();
            QCoreApplication::processEvents();
            QVERIFY(screenGuard);
        }
        settleDeletions();
        QVERIFY2(shownDialogs(&window).isEmpty(), "no dialog stays over the next screen");
        QVERIFY(!dialog);
        QVERIFY(log.isEmpty());
    }

    // A screen that stays on screen keeps its dialog when it is hidden and shown again in one turn
    // (a re-layout), and when the whole window hides.
    void dialogStaysWhileItsScreenIsShown()
    {
        QWidget window;
        window.resize(900, 700);
        auto *screen = new Screen(&window);
        screen->resize(window.size());
        screen->setOnScreen(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList log;
        QPointer<QDialog> dialog(openDialog(QStringLiteral("sheet"), screen, &log));
        screen->hide();
        screen->show();
        settleDeletions();
        QVERIFY(dialog && dialog->isVisible());
        screen->hide();
        settleDeletions();
        QVERIFY2(dialog, "a screen still on screen keeps its dialog");
        window.hide();
        settleDeletions();
        QVERIFY(dialog);
    }

    // Dismissed, a dialog is gone: ten sheets opened and closed leave no sheet alive.
    void dismissedDialogsAreDeleted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        QTest::newRow("sheet, Escape") << "sheet" << "escape";
        QTest::newRow("sheet, dismiss") << "sheet" << "dismiss";
        QTest::newRow("alert, Escape") << "alert" << "escape";
        QTest::newRow("alert, first button") << "alert" << "button";
        QTest::newRow("prompt, Escape") << "prompt" << "escape";
        QTest::newRow("prompt, first button") << "prompt" << "button";
    }

    void dismissedDialogsAreDeleted()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        Screen window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList log;
        for (int i = 0; i < 10; ++i) {
            QPointer<QDialog> dialog(openDialog(kind, &window, &log));
            if (how == QLatin1String("escape")) {
                QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), Qt::Key_Escape);
            } else if (how == QLatin1String("dismiss")) {
                static_cast<Sheet *>(dialog.data())->dismiss();
            } else {
                QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
                QVERIFY(!buttons.isEmpty());
                buttons.first()->click();
            }
            settleDeletions();
            QVERIFY(!dialog);
        }
        QCOMPARE(window.findChildren<QDialog *>().size(), 0);
    }

    // Escape closes the box in front and nothing else: not a box under it, and not a window-wide
    // Escape of the screen behind (a detail's "back"). Without a box, that Escape still works.
    void escapeClosesOnlyTheBoxInFront_data()
    {
        QTest::addColumn<QString>("under");
        QTest::addColumn<QString>("front");
        QTest::newRow("sheet") << "" << "sheet";
        QTest::newRow("alert") << "" << "alert";
        QTest::newRow("prompt") << "" << "prompt";
        QTest::newRow("alert over a sheet") << "sheet" << "alert";
        QTest::newRow("prompt over a sheet") << "sheet" << "prompt";
    }

    void escapeClosesOnlyTheBoxInFront()
    {
        QFETCH(QString, under);
        QFETCH(QString, front);
        QWidget window;
        window.resize(900, 700);
        auto *screen = new Screen(&window);
        screen->resize(window.size());
        screen->setOnScreen(true);
        auto *field = new QLineEdit(screen);
        int backs = 0;
        auto *back = new QShortcut(QKeySequence(Qt::Key_Escape), screen);
        connect(back, &QShortcut::activated, screen, [&backs] { ++backs; });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(backs, 1);

        QStringList log;
        QPointer<QDialog> lower;
        if (!under.isEmpty()) {
            lower = openDialog(under, screen, &log);
            QTRY_VERIFY(lower->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == lower);
        }
        QPointer<QDialog> top = openDialog(front, lower ? static_cast<QWidget *>(lower->findChild<Screen *>()) : screen, &log);
        QTRY_VERIFY(top->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == top);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settleDeletions();
        QVERIFY(!top);
        QCOMPARE(backs, 1);
        if (!under.isEmpty()) {
            QVERIFY2(lower && lower->isVisible(), "the box under it stays");
            QTRY_VERIFY(lower->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == lower);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settleDeletions();
            QVERIFY(!lower);
            QCOMPARE(backs, 1);
        }
        QVERIFY(shownDialogs(&window).isEmpty());
    }

    // While a box is open, no shortcut of what it covers acts, however it was made: a screen's
    // QShortcut, a button's own, an action of a control; in a box under another box, the same.
    // The window's own actions (Quit) belong to no screen and act. Once the box is gone the
    // shortcut acts again.
    void coveredShortcutsSleep_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("front");
        QTest::addColumn<bool>("actsUnder");
        for (const char *front : {"sheet", "alert", "prompt"})
            QTest::newRow(qPrintable(QStringLiteral("a screen's shortcut, %1").arg(QLatin1String(front))))
                << "screen shortcut" << QString::fromLatin1(front) << false;
        QTest::newRow("a button's shortcut, alert") << "button" << "alert" << false;
        QTest::newRow("a control's action, alert") << "action" << "alert" << false;
        QTest::newRow("a sheet's shortcut, alert over the sheet") << "sheet shortcut" << "alert" << false;
        QTest::newRow("the window's action, alert") << "window action" << "alert" << true;
    }

    void coveredShortcutsSleep()
    {
        QFETCH(QString, owner);
        QFETCH(QString, front);
        QFETCH(bool, actsUnder);
        QWidget window;
        window.resize(900, 700);
        auto *screen = new Screen(&window);
        screen->resize(window.size());
        screen->setOnScreen(true);
        auto *layout = new QVBoxLayout(screen);
        auto *field = new QLineEdit(screen);
        layout->addWidget(field);
        int acted = 0;
        const QKeySequence keys(Qt::CTRL | Qt::Key_K);
        QStringList log;
        QPointer<QDialog> lower;
        QWidget *opener = screen;
        if (owner == QLatin1String("screen shortcut")) {
            connect(new QShortcut(keys, screen), &QShortcut::activated, screen, [&acted] { ++acted; });
        } else if (owner == QLatin1String("button")) {
            auto *button = new QPushButton(QStringLiteral("New"), screen);
            layout->addWidget(button);
            button->setShortcut(keys);
            connect(button, &QPushButton::clicked, screen, [&acted] { ++acted; });
        } else if (owner == QLatin1String("action")) {
            auto *action = new QAction(QStringLiteral("New"), field);
            action->setShortcut(keys);
            field->addAction(action);
            connect(action, &QAction::triggered, screen, [&acted] { ++acted; });
        } else if (owner == QLatin1String("window action")) {
            auto *action = new QAction(QStringLiteral("Quit"), &window);
            action->setShortcut(keys);
            window.addAction(action);
            connect(action, &QAction::triggered, screen, [&acted] { ++acted; });
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        if (owner == QLatin1String("sheet shortcut")) {
            lower = openDialog(QStringLiteral("sheet"), screen, &log);
            opener = lower->findChild<Screen *>();
            connect(new QShortcut(keys, opener), &QShortcut::activated, screen, [&acted] { ++acted; });
            QTRY_VERIFY(lower->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == lower);
        }
        QPointer<QDialog> top = openDialog(front, opener, &log);
        QTRY_VERIFY(top->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == top);
        // A button's shortcut clicks once its pressed look has shown.
        const auto pressKeys = [&] {
            QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget()->windowHandle() : window.windowHandle(), keys);
            QTRY_VERIFY([&window] {
                const QList<QAbstractButton *> buttons = window.findChildren<QAbstractButton *>();
                return std::none_of(buttons.cbegin(), buttons.cend(), [](const QAbstractButton *button) { return button->isDown(); });
            }());
        };
        pressKeys();
        QCOMPARE(acted, actsUnder ? 1 : 0);
        QVERIFY2(top && top->isVisible(), "the box stays open");
        top->reject();
        settleDeletions();
        QVERIFY(!top);
        acted = 0;
        pressKeys();
        QCOMPARE(acted, 1);
        if (lower)
            lower->reject();
        settleDeletions();
    }

    // Closed, whichever way, a box hands the keyboard back to the control that opened it, not
    // to the first control of the window; a box over another hands it back inside that one.
    void focusGoesBackToTheOpener_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        for (const char *kind : {"sheet", "alert", "prompt"})
            for (const char *how : {"escape", "button"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(how))))
                    << QString::fromLatin1(kind) << QString::fromLatin1(how);
        QTest::newRow("alert over a sheet, escape") << "sheet+alert" << "escape";
        QTest::newRow("prompt over a sheet, button") << "sheet+prompt" << "button";
        // The window not active as the box shows (the first web page of a run makes the window's
        // native window anew, which leaves it inactive a while): the box went back to the screen.
        QTest::newRow("sheet opened while the window is not active, escape") << "sheet, window inactive" << "escape";
    }

    void focusGoesBackToTheOpener()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        const bool inactive = kind.endsWith(QLatin1String(", window inactive"));
        kind.remove(QLatin1String(", window inactive"));
        QWidget window;
        window.resize(900, 700);
        auto *screen = new Screen(&window);
        screen->resize(window.size());
        screen->setOnScreen(true);
        auto *column = new QVBoxLayout(screen);
        auto *first = new QPushButton(QStringLiteral("Toggle"), screen); // first in the focus chain
        auto *field = new QLineEdit(screen);
        auto *open = new QPushButton(QStringLiteral("Open"), screen);
        column->addWidget(first);
        column->addWidget(field);
        column->addWidget(open);
        QStringList log;
        const QStringList kinds = kind.split(QLatin1Char('+'));
        QPointer<QDialog> lower;
        QPointer<QDialog> top;
        // The sheet's own control that opens the box over it.
        QPointer<QPushButton> inner;
        connect(open, &QPushButton::clicked, screen, [&] {
            if (kinds.size() == 1) {
                top = openDialog(kinds.first(), screen, &log);
                return;
            }
            auto *sheet = new Sheet(screen, Sheet::Height::Medium);
            auto *content = new Screen;
            auto *layout = new QVBoxLayout(content);
            layout->addWidget(new QLineEdit(content));
            inner = new QPushButton(QStringLiteral("More"), content);
            layout->addWidget(inner);
            connect(inner, &QPushButton::clicked, content, [&, content] { top = openDialog(kinds.last(), content, &log); });
            sheet->setContent(content);
            sheet->present();
            lower = sheet;
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QWidget elsewhere;
        if (inactive) {
            open->setFocus();
            elsewhere.show();
            elsewhere.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &elsewhere);
            QCOMPARE(QApplication::focusWidget(), nullptr);
            open->click();
            window.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &window);
        } else {
            QTest::mouseClick(open, Qt::LeftButton);
        }
        QWidget *expected = open;
        if (inner) {
            QTest::mouseClick(inner, Qt::LeftButton);
            expected = inner;
        }
        QVERIFY(top && top->isVisible());
        QTRY_VERIFY(top->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == top);
        if (how == QLatin1String("escape")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QList<QPushButton *> buttons = top->findChildren<QPushButton *>();
            if (buttons.isEmpty()) {
                static_cast<Sheet *>(top.data())->dismiss();
            } else {
                QTest::mouseClick(buttons.first(), Qt::LeftButton);
            }
        }
        settleDeletions();
        QVERIFY(!top);
        QCOMPARE(QApplication::focusWidget(), expected);
        if (lower) {
            QVERIFY(lower->isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settleDeletions();
            QVERIFY(!lower);
            QCOMPARE(QApplication::focusWidget(), open);
        }
    }

    // A popup is a window of its own: Escape there closes the popup alone, not the box it stands
    // in nor the screen under that (whose window-wide Escape and Escape of its own must not run).
    // Keys go where a desktop sends them: to the popup, which holds the keyboard.
    void escapeClosesOnlyThePopupOnTop_data()
    {
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("level");
        for (const char *popup : {"combo box's list", "completer", "menu", "tool tip", "field's menu"})
            for (const char *level : {"screen", "sheet", "prompt over a sheet"})
                QTest::newRow(qPrintable(QStringLiteral("%1 on a %2").arg(QLatin1String(popup), QLatin1String(level))))
                    << QString::fromLatin1(popup) << QString::fromLatin1(level);
    }

    void escapeClosesOnlyThePopupOnTop()
    {
        QFETCH(QString, popup);
        QFETCH(QString, level);
        QWidget window;
        window.resize(900, 700);
        auto *screen = new Screen(&window);
        screen->resize(window.size());
        screen->setOnScreen(true);
        auto *column = new QVBoxLayout(screen);
        int backs = 0;
        for (Qt::ShortcutContext context : {Qt::WindowShortcut, Qt::WidgetWithChildrenShortcut}) {
            auto *back = new QShortcut(QKeySequence(Qt::Key_Escape), screen);
            back->setContext(context);
            connect(back, &QShortcut::activated, screen, [&backs] { ++backs; });
        }
        BackKeys::install(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // The level: the screen itself, a sheet, or a prompt over a sheet.
        QPointer<QDialog> sheet;
        QPointer<QDialog> prompt;
        QWidget *host = screen;
        if (level != QLatin1String("screen")) {
            sheet = new Sheet(screen, Sheet::Height::Medium);
            auto *content = new Screen;
            new QVBoxLayout(content);
            static_cast<Sheet *>(sheet.data())->setContent(content);
            static_cast<Sheet *>(sheet.data())->present();
            host = content;
        }
        if (level == QLatin1String("prompt over a sheet")) {
            QStringList log;
            prompt = openDialog(QStringLiteral("prompt"), host, &log);
            host = prompt;
        }
        QLayout *layout = host->layout() ? host->layout() : column;
        auto *field = new QLineEdit(host);
        auto *combo = new QComboBox(host);
        combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
        auto *menuButton = new MenuButton(host);
        auto *menu = new QMenu(menuButton);
        menu->addAction(QStringLiteral("Entry"));
        menuButton->setPopupMenu(menu);
        layout->addWidget(field);
        layout->addWidget(combo);
        layout->addWidget(menuButton);
        settleDeletions();

        if (popup == QLatin1String("combo box's list")) {
            combo->setFocus();
            combo->showPopup();
        } else if (popup == QLatin1String("completer")) {
            field->setCompleter(new QCompleter(QStringList{QStringLiteral("alpha"), QStringLiteral("alpine")}, field));
            field->setFocus();
            QTest::keyClicks(field, "al");
        } else if (popup == QLatin1String("menu")) {
            menuButton->setFocus();
            menuButton->showPopup();
        } else if (popup == QLatin1String("field's menu")) {
            // The menu key: the desktop asks the field with the keyboard for its menu.
            field->setFocus();
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, field->rect().center(),
                                      field->mapToGlobal(field->rect().center()));
            QApplication::sendEvent(field, &menuKey);
        } else {
            field->setFocus();
            QToolTip::showText(field->mapToGlobal(field->rect().center()), QStringLiteral("A tip"), field);
        }
        QTRY_VERIFY(topmostPopup());
        QWidget *top = topmostPopup();
        QWindow *keyboard = top->windowType() == Qt::ToolTip ? window.windowHandle() : top->windowHandle();
        QTest::keyClick(keyboard, Qt::Key_Escape);
        settleDeletions();
        QTRY_VERIFY(!topmostPopup());
        QCOMPARE(backs, 0);
        QVERIFY2(!sheet || sheet->isVisible(), "the sheet under the popup stays");
        QVERIFY2(!prompt || prompt->isVisible(), "the prompt under the popup stays");
        QVERIFY(screen->isVisible());
    }

    // A window that changes size, moves or goes closes the popups anchored in it: a combo box's
    // list, a field's completion list (a window of no parent, tied to its field) and a menu. One
    // that goes closes them on that very turn: a popup holds the keyboard while it is open, and the
    // keys typed next (after Return in a file dialog whose name completion showed) went to it.
    // The file dialog itself: tst_keyboard_walk lettersRightAfterTheFileDialog.
    void popupClosesWithItsWindow_data()
    {
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("change");
        for (const char *popup : {"combo box's list", "completion list", "menu"})
            for (const char *change : {"changes size", "moves", "hides"})
                QTest::newRow(qPrintable(QStringLiteral("%1, the window %2").arg(QLatin1String(popup), QLatin1String(change))))
                    << QString::fromLatin1(popup) << QString::fromLatin1(change);
    }

    void popupClosesWithItsWindow()
    {
        QFETCH(QString, popup);
        QFETCH(QString, change);
        // A popup a failed row left open would hold the keyboard in the rows after it.
        const auto closeLeftPopups = qScopeGuard([] {
            for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i)
                QApplication::activePopupWidget()->close();
        });
        // The main window with a field, and a dialog over it that holds the popup's control.
        QWidget window;
        window.resize(900, 700);
        auto *field = new QLineEdit(&window);
        new QVBoxLayout(&window);
        window.layout()->addWidget(field);
        BackKeys::install(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        auto *dialog = new QDialog(&window);
        dialog->resize(400, 300);
        auto *column = new QVBoxLayout(dialog);
        auto *name = new QLineEdit(dialog);
        name->setCompleter(new QCompleter(QStringList{QStringLiteral("notes.txt"), QStringLiteral("notes.md")}, name));
        auto *combo = new QComboBox(dialog);
        combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
        auto *menuButton = new MenuButton(dialog);
        auto *menu = new QMenu(menuButton);
        menu->addAction(QStringLiteral("Entry"));
        menuButton->setPopupMenu(menu);
        column->addWidget(name);
        column->addWidget(combo);
        column->addWidget(menuButton);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // Keys go where a desktop sends them: to the popup while one is open, else to the window
        // with the keyboard.
        const auto keyWindow = [&window] {
            if (QWidget *open = QApplication::activePopupWidget())
                return open->windowHandle();
            return QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : window.windowHandle();
        };
        if (popup == QLatin1String("combo box's list")) {
            combo->setFocus();
            combo->showPopup();
        } else if (popup == QLatin1String("completion list")) {
            name->setFocus();
            QTest::keyClicks(name, "notes");
        } else {
            menuButton->setFocus();
            menuButton->showPopup();
        }
        QTRY_VERIFY(QApplication::activePopupWidget());
        if (change == QLatin1String("changes size")) {
            dialog->resize(500, 300);
            QTRY_VERIFY2(!QApplication::activePopupWidget(), "the popup closes as its window changes size");
            return;
        }
        if (change == QLatin1String("moves")) {
            dialog->move(dialog->pos() + QPoint(40, 30));
            QTRY_VERIFY2(!QApplication::activePopupWidget(), "the popup closes as its window moves");
            return;
        }
        dialog->hide();
        QVERIFY2(!QApplication::activePopupWidget(), "the popup closed with its window, on the same turn");
        // The letters typed at once reach the window under the dialog, none the popup.
        window.activateWindow();
        for (const char c : QByteArray("about"))
            QTest::keyClick(keyWindow(), c);
        QCOMPARE(field->text(), QStringLiteral("about"));
    }

    // Tab goes round a box's own controls, and Shift+Tab round the other way; the window behind
    // it is never reached.
    void tabGoesRoundTheBox()
    {
        QWidget window;
        window.resize(900, 700);
        auto *screen = new Screen(&window);
        screen->resize(window.size());
        screen->setOnScreen(true);
        auto *column = new QVBoxLayout(screen);
        auto *behind = new QPushButton(QStringLiteral("Behind"), screen);
        column->addWidget(behind);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *sheet = new Sheet(screen, Sheet::Height::Medium);
        auto *content = new Screen;
        auto *layout = new QVBoxLayout(content);
        auto *first = new QLineEdit(content);
        auto *middle = new QPushButton(QStringLiteral("Middle"), content);
        auto *last = new QPushButton(QStringLiteral("Last"), content);
        for (QWidget *control : {static_cast<QWidget *>(first), static_cast<QWidget *>(middle), static_cast<QWidget *>(last)})
            layout->addWidget(control);
        sheet->setContent(content);
        sheet->present();
        QTRY_VERIFY2(first->hasFocus(), "the box opens with the keyboard at its first control");
        for (QWidget *expected : {static_cast<QWidget *>(middle), static_cast<QWidget *>(last), static_cast<QWidget *>(first)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), last);
        QVERIFY(!behind->hasFocus());
        sheet->dismiss();
    }

    // An alert is as wide as its text needs, within bounds: a short message stays on one line,
    // a long one wraps at the widest box, and every line of it shows.
    void alertTakesTheWidthItsTextNeeds_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("short") << "Your name has been updated." << true;
        QTest::newRow("a sentence") << "This key will no longer be able to access the API." << true;
        QTest::newRow("long") << QStringLiteral("The environment could not be started because the container it runs in "
                                                "stopped while it was being prepared. Try again in a minute; if it keeps "
                                                "failing, edit the environment and check its setup script.")
                              << false;
    }

    void alertTakesTheWidthItsTextNeeds()
    {
        QFETCH(QString, message);
        QFETCH(bool, oneLine);
        Screen window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QMessageBox> box = AlertDialog::alert(&window, QStringLiteral("Success"), message);
        QCoreApplication::processEvents();
        // The pointer over its button (a hover restyles it, which asks the box to lay itself out
        // again) leaves the width as it was.
        for (QPushButton *button : box->findChildren<QPushButton *>())
            QTest::mouseMove(button);
        QCoreApplication::processEvents();
        auto *shown = box->findChild<QWidget *>(QStringLiteral("alert_message"));
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(box->informativeText(), message);
        // Wrapped or not: the message's height against one line's.
        const qreal line = QFontMetricsF(shown->font()).height();
        const int textHeight = shown->contentsRect().height();
        if (oneLine)
            QVERIFY2(textHeight < 1.5 * line, qPrintable(QStringLiteral("%1 px").arg(textHeight)));
        else
            QVERIFY2(textHeight > 1.5 * line && box->width() >= 420, qPrintable(QStringLiteral("%1 px").arg(box->width())));
        QVERIFY2(box->width() <= 480, qPrintable(QString::number(box->width())));
        QVERIFY(shown->height() >= shown->sizeHint().height());
        QVERIFY(box->rect().contains(shown->geometry()));
        QVERIFY(window.rect().contains(box->geometry()));
        box->done(QDialog::Rejected);
    }

    // The cancel button of a prompt stands on the same side as in an alert, whatever order the
    // screen names the buttons in.
    void cancelStandsOnOneSide()
    {
        Screen window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto cancelFirst = [](QDialog *box, const QString &other) {
            QAbstractButton *cancel = nullptr;
            QAbstractButton *action = nullptr;
            for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
                if (button->text() == QLatin1String("Cancel"))
                    cancel = button;
                else if (button->text() == other)
                    action = button;
            }
            if (!cancel || !action)
                return -1;
            return cancel->mapTo(box, QPoint()).x() < action->mapTo(box, QPoint()).x() ? 1 : 0;
        };
        QList<int> sides;
        for (bool cancelNamedFirst : {true, false}) {
            QList<TextPrompt::Action> promptActions{{QStringLiteral("Rename"), TextPrompt::Action::Role::Default},
                                                    {QStringLiteral("Cancel"), TextPrompt::Action::Role::Cancel}};
            QList<AlertAction> alertActions{{QStringLiteral("Copy"), AlertAction::Role::Default},
                                            {QStringLiteral("Cancel"), AlertAction::Role::Cancel}};
            if (cancelNamedFirst) {
                std::reverse(promptActions.begin(), promptActions.end());
                std::reverse(alertActions.begin(), alertActions.end());
            }
            QPointer<TextPrompt> prompt = TextPrompt::present(&window, QStringLiteral("Rename"), QString(), QString(),
                                                              QStringLiteral("old"), promptActions);
            QCoreApplication::processEvents();
            sides << cancelFirst(prompt, QStringLiteral("Rename"));
            prompt->reject();
            QPointer<QMessageBox> alert = AlertDialog::alert(&window, QStringLiteral("Copy Thread"), QString(), alertActions);
            QCoreApplication::processEvents();
            sides << cancelFirst(alert, QStringLiteral("Copy"));
            alert->done(QDialog::Rejected);
        }
        QVERIFY2(!sides.contains(-1), "every box shows both buttons");
        QCOMPARE(sides, QList<int>(4, sides.first()));
    }

    // Each sheet takes the height it is given, within the window.
    void sheetHeights_data()
    {
        QTest::addColumn<int>("detent");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("expected");
        const int room = 900 - 2 * 24;
        QTest::newRow("medium: half the window") << int(Sheet::Detent::Medium) << 0 << room / 2;
        QTest::newRow("large: the whole window") << int(Sheet::Detent::Large) << 0 << room;
        QTest::newRow("400") << int(Sheet::Detent::Fixed) << 400 << 400;
        QTest::newRow("230") << int(Sheet::Detent::Fixed) << 230 << 230;
        QTest::newRow("taller than the window") << int(Sheet::Detent::Fixed) << 2000 << room;
    }

    void sheetHeights()
    {
        QFETCH(int, detent);
        QFETCH(int, height);
        QFETCH(int, expected);
        Screen window;
        window.resize(1200, 900);
        window.show();
        auto *sheet = new Sheet(&window, Sheet::Height::Medium);
        sheet->setDetent(Sheet::Detent(detent), height);
        sheet->setContent(new Screen);
        sheet->present();
        QCOMPARE(sheet->height(), expected);
        delete sheet;
    }

    // Names from outside (threads, files, environments) are never read as markup by the kit's
    // alerts and prompts, whichever line they land on.
    void hostileNamesStayPlainText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold") << "<b>x";
        QTest::newRow("closed bold") << "<b>report</b>.pdf";
        QTest::newRow("image") << "<img src=\"file:///etc/hostname\">";
        QTest::newRow("link") << "<a href=\"https://example.com\">click</a>";
        QTest::newRow("entity") << "Q&amp;A &lt;draft&gt;";
        QTest::newRow("html document") << "<html><body><h1>big</h1></body></html>";
    }

    void hostileNamesStayPlainText()
    {
        QFETCH(QString, name);
        Screen window;
        window.resize(900, 700);
        window.show();
        QMessageBox *box = AlertDialog::alert(&window, name, name);
        QList<QLabel *> shown;
        for (QLabel *label : box->findChildren<QLabel *>())
            if (label->text() == name)
                shown << label;
        QCOMPARE(shown.size(), 2); // title and message
        for (QLabel *label : shown) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY(!label->openExternalLinks());
        }
        delete box;

        TextPrompt *prompt = TextPrompt::present(&window, name, name, QString(), name, {});
        int plain = 0;
        for (QLabel *label : prompt->findChildren<QLabel *>())
            if (label->text() == name && label->textFormat() == Qt::PlainText)
                ++plain;
        QCOMPARE(plain, 2);
        delete prompt;

        // A tooltip shows the name as written, whatever widget carries it.
        QCOMPARE(toolTipShownOver(window, name), name);
    }

    // A tooltip holds a name as written up to a few dozen emoji pictures (each laid out again,
    // at a cost, every time the tip is measured), then its whole characters before the next
    // picture and "…"; text without emoji is bounded by its units alone.
    void toolTipsBoundTheirPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        const QString more = QStringLiteral("\u2026");
        const QString rocket = QString::fromUtf8("🚀");
        // A person with a skin tone, a heart shown as a picture, a person: three pictures.
        const QString couple = QString::fromUtf8("👩🏽‍❤️‍👨🏿");
        const QString launch = QStringLiteral("Launch ") + rocket + u' ';
        QTest::newRow("words") << QStringLiteral("Quarterly report") << QStringLiteral("Quarterly report");
        QTest::newRow("as many pictures as a tip holds") << rocket.repeated(24) << rocket.repeated(24);
        QTest::newRow("one picture more") << rocket.repeated(25) << rocket.repeated(24) + more;
        QTest::newRow("sequences, cut before the one that passes")
            << couple.repeated(20) << couple.repeated(8) + more;
        QTest::newRow("words between pictures") << launch.repeated(30) << launch.repeated(24) + QStringLiteral("Launch ") + more;
        QTest::newRow("symbols shown as pictures") << QString::fromUtf8("❤️").repeated(30) << QString::fromUtf8("❤️").repeated(24) + more;
        QTest::newRow("symbols shown as text") << QString::fromUtf8("☀").repeated(30) << QString::fromUtf8("☀").repeated(30);
        QTest::newRow("flags, two letters each") << QString::fromUtf8("🇯🇵").repeated(20) << QString::fromUtf8("🇯🇵").repeated(12) + more;
        QTest::newRow("words past the units") << QStringLiteral("a").repeated(300) << QStringLiteral("a").repeated(256) + more;
    }

    void toolTipsBoundTheirPictures()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        Screen window;
        window.resize(400, 300);
        window.show();
        QCOMPARE(toolTipShownOver(window, name), shown);
    }

    // The kit's menu button opens its menu without a nested loop and triggers the chosen action
    // once the click has returned, so an action may delete the very button (and its menu).
    void menuActionMayDeleteItsOwnButton_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("click") << false;
        QTest::newRow("Return") << true;
    }

    void menuActionMayDeleteItsOwnButton()
    {
        QFETCH(bool, byKeyboard);
        Screen window;
        window.resize(400, 300);
        QPointer<MenuButton> button = new MenuButton(&window);
        button->setText(QStringLiteral("…"));
        auto *menu = new QMenu;
        menu->addAction(QStringLiteral("Keep"));
        QAction *remove = menu->addAction(QStringLiteral("Remove the button"));
        int triggered = 0;
        connect(remove, &QAction::triggered, &window, [&] {
            ++triggered;
            delete button.data();
        });
        button->setPopupMenu(menu);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(button->isDown());
        if (byKeyboard) {
            menu->setActiveAction(remove);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
        }
        QVERIFY2(button, "the action waits until the menu's click has returned");
        QCOMPARE(triggered, 0);
        QTRY_VERIFY(!button);
        QCOMPARE(triggered, 1);
    }

    // No product code runs a nested event loop: no exec() of a loop, dialog or menu, and no
    // button that opens its menu through QToolButton's own popup (which runs QMenu::exec).
    void noNestedEventLoopsInProductCode()
    {
        static const QRegularExpression nested(QStringLiteral(
            "QEventLoop|(?:->|\\.)exec\\(|QDialog::exec|QMenu::exec|InstantPopup|MenuButtonPopup|(?:->|\\.)setMenu\\("));
        // The application's own loop, and the one drag handed to the desktop, whose loop is the
        // platform's (Qt has no other), started apart from any handler.
        static const QList<std::pair<QString, QString>> allowed = {
            {QStringLiteral("/src/app/main.cpp"), QStringLiteral("application.exec()")},
            {QStringLiteral("/src/platform/ui/SystemDrag.cpp"), QStringLiteral("drag->exec(")}};
        const QStringList found = productCodeMatching(nested, [](const QString &file, const QString &code) {
            return std::any_of(allowed.begin(), allowed.end(),
                               [&](const auto &a) { return file.endsWith(a.first) && code.contains(a.second); });
        });
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Every text fitted to a width is cut in one place, which cuts between characters as a reader
    // sees them; Qt 6.4's own cut splits Indic letters and emoji apart, and measures rounded
    // down (a name given the width it asked for lost its end).
    void everyCutToAWidthGoesThroughOnePlace()
    {
        static const QRegularExpression qtCut(QStringLiteral("elidedText\\(|setElideMode|setTextElideMode\\((?!Qt::ElideNone)"));
        const QStringList found = productCodeMatching(qtCut);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A drag handed to the desktop begins on the next turn, not inside the handler that asked for
    // it, and leaves nothing behind once it ended.
    void systemDragBeginsAfterItsHandler()
    {
        QPointer<QMimeData> data = new QMimeData;
        data->setText(QStringLiteral("notes.txt"));
        SystemDrag::start(data, Qt::CopyAction, Qt::CopyAction);
        QVERIFY(data);
        QTRY_VERIFY(!data);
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

    void chipAtItsSizeShowsItsWholeName_data()
    {
        QTest::addColumn<Chip::Style>("style");
        QTest::addColumn<QString>("name");
        for (const QString &name : {QStringLiteral("Helper"), QStringLiteral("Sandbox"), QStringLiteral("Select Agent"),
                                    QStringLiteral("python-dev"), QStringLiteral("Reviewer")}) {
            QTest::addRow("filled %s", qPrintable(name)) << Chip::Style::filled << name;
            QTest::addRow("plain %s", qPrintable(name)) << Chip::Style::plain << name;
            QTest::addRow("title %s", qPrintable(name)) << Chip::Style::title << name;
        }
    }

    // A chip given exactly what it asks for draws its name as it does with room to spare: nothing
    // is elided at its own size.
    void chipAtItsSizeShowsItsWholeName()
    {
        QFETCH(Chip::Style, style);
        QFETCH(QString, name);
        auto chipSized = [&](int extra) {
            auto chip = std::make_unique<Chip>(name, QStringLiteral("person.fill"));
            chip->setStyle(style);
            chip->setShowsChevron(true);
            chip->resize(chip->sizeHint() + QSize(extra, 0));
            return chip;
        };
        auto fitted = chipSized(0);
        auto roomy = chipSized(40);
        // Everything before the chevron and the gap in front of it.
        const QSize size = fitted->sizeHint();
        const QRect lead(0, 0, size.width() - 24, size.height());
        const QImage fittedLead = fitted->grab().toImage().copy(lead);
        const QImage roomyLead = roomy->grab().toImage().copy(lead);
        QVERIFY(fittedLead == roomyLead);
    }

    void namesFitTheirRoom_data()
    {
        QTest::addColumn<QString>("name");
        for (test::Script script : test::allScripts())
            for (int characters : {1, 60, 120, 1000})
                QTest::addRow("%s, %d", test::scriptTitle(script), characters) << test::nameIn(script, characters);
    }
    // A name in a room shows whole while it fits, also in exactly the width it asks for; else its
    // start and "…" (a file name: its start, "…" and its end), cut between characters and never
    // wider than the room; only a room too small for "…" shows nothing.
    void namesFitTheirRoom()
    {
        QFETCH(QString, name);
        const QFont font = Fonts::system(13);
        const QFontMetricsF metrics(font);
        const int whole = NameFit::width(name, font);
        // It asks for its whole width; a name wider than any window for its start's, past the
        // widest a window is (2,560 px at least), and no more than it takes.
        const qreal real = metrics.horizontalAdvance(name);
        QVERIFY2(whole == qCeil(real) || (whole > 2560 && whole < real),
                 qPrintable(QStringLiteral("asks for %1 px of %2").arg(whole).arg(real)));
        for (Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle}) {
            for (int room : {0, 5, 9, 13, 40, 97, 250, 601, whole - 1, whole, whole + 20}) {
                if (room < 0 || room > 4000)
                    continue;
                const QString shown = NameFit::shortened(name, font, room, mode);
                const QString where = QStringLiteral("room %1, %2").arg(room).arg(mode == Qt::ElideMiddle ? "middle" : "right");
                if (room >= real)
                    QCOMPARE(shown, name);
                QVERIFY2(metrics.horizontalAdvance(shown) <= room, qPrintable(where + QStringLiteral(": ") + shown));
                if (shown.isEmpty()) {
                    QVERIFY2(room < metrics.horizontalAdvance(QString(QChar(0x2026))), qPrintable(where));
                    continue;
                }
                const QString problem = test::fitProblem(name, shown, mode == Qt::ElideMiddle);
                QVERIFY2(problem.isEmpty(), qPrintable(where + QStringLiteral(": ") + problem));
            }
        }
    }

    // A name holding a character of a hundred thousand marks is cut in that character after the
    // units a cut keeps of any one, as every cut is, and measured without shaping it whole.
    void aCharacterTooLongToKeepEndsTheName()
    {
        const QString monster = QStringLiteral("a") + QString(100000, QChar(0x0301));
        const QString name = QStringLiteral("Report ") + monster + QStringLiteral(" final");
        const QFont font = Fonts::system(13);
        for (Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle}) {
            const QString shown = NameFit::shortened(name, font, 600, mode);
            QVERIFY2(shown.startsWith(QStringLiteral("Report a")) && shown.contains(QChar(0x2026)), qPrintable(shown.left(40)));
            QVERIFY2(shown.size() <= 7 + text::longestCharacter + 1 + 6, qPrintable(QString::number(shown.size())));
        }
        QVERIFY(NameFit::width(name, font) > 0);
    }

    void oneLineLabelAtItsSizeShowsItsWholeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pixels");
        for (const QString &name : {QStringLiteral("handed.txt"), QStringLiteral("Helper"), QString::fromUtf8("季度报告.pdf"),
                                    QString::fromUtf8("שלום 🎉 עולם")})
            for (int pixels = 11; pixels <= 17; ++pixels)
                QTest::addRow("%s at %d px", qPrintable(name), pixels) << name << pixels;
    }
    // A one-line label given the width it asks for shows its whole name: a name is cut only for
    // want of room.
    void oneLineLabelAtItsSizeShowsItsWholeName()
    {
        QFETCH(QString, name);
        QFETCH(int, pixels);
        OneLineLabel label;
        label.setFont(Fonts::system(pixels));
        label.setText(name);
        label.resize(label.sizeHint());
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QCOMPARE(label.shownText(), name);
    }

    void namesShowTheirStart_data()
    {
        QTest::addColumn<QString>("name");
        for (test::Script script : test::allScripts())
            QTest::addRow("%s", test::scriptTitle(script)) << test::nameIn(script, 120);
        QTest::addRow("Arabic with emoji") << QString::fromUtf8("ملخص ربع سنوي 🎉 للإيرادات والتوقعات لمجلس الإدارة في المنطقة الشمالية 📊 والمزيد");
        QTest::addRow("Hebrew after an emoji") << QString::fromUtf8("😀 סיכום רבעוני של ההכנסות והתחזית לדירקטוריון באזור הצפוני");
        QTest::addRow("Hebrew with a flag") << QString::fromUtf8("סיכום 🇮🇱 רבעוני של ההכנסות והתחזית לדירקטוריון באזור הצפוני");
    }
    // However short its room, a label shows a name from where a reader begins: the start of a
    // right-to-left name at the right, of any other at the left, drawn as in a room wide enough
    // for more of it.
    void namesShowTheirStart()
    {
        QFETCH(QString, name);
        const bool rightToLeft = name.isRightToLeft();
        auto drawn = [&](int width) {
            OneLineLabel label;
            label.setFont(Fonts::system(15, QFont::Medium));
            label.setStyleSheet(QStringLiteral("background: black; color: white;"));
            label.setText(name);
            label.resize(width, 24);
            label.show();
            return label.grab().toImage();
        };
        for (int width : {90, 150, 233, 370}) {
            const QImage narrow = drawn(width);
            const QImage wide = drawn(width + 300);
            constexpr int start = 60;
            const QImage narrowStart = rightToLeft ? narrow.copy(width - start, 0, start, 24) : narrow.copy(0, 0, start, 24);
            const QImage wideStart = rightToLeft ? wide.copy(width + 300 - start, 0, start, 24) : wide.copy(0, 0, start, 24);
            QVERIFY2(narrowStart == wideStart, qPrintable(QStringLiteral("at %1 px").arg(width)));
        }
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
