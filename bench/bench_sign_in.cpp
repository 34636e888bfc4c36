// The identity service's refusal shown in the sign-in screens' error box: the e-mail sheet of the
// sign-in screen is sent, and a loopback peer (on a thread of its own) standing in for the
// identity service refuses it with a message of 1 MB beside one of 1 KB (UTF-16 units), in three
// shapes: words, one letter under stacked marks, and one emoji joined to others over and over.
// Measured: the longest wait of the event loop from the press of the sheet's button until the
// refusal shows in the error box, painted; best of three, the two sizes in turns. Prints, per
// shape, both waits and "ratio sign-in error box 1 MB message/1 KB message: X", the largest of the
// shapes' ratios.

#include "onboarding/EmailAuthView.h"
#include "onboarding/FormField.h"
#include "onboarding/LoginView.h"

#include "account/AuthManager.h"
#include "platform/IdentityService.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/LeadingIconButton.h"
#include "platform/ui/NoticeBox.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/StyleSheet.h"

#include "BenchTiming.h"
#include "OneCharacter.h"
#include "PeerThread.h"
#include "RunTask.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace brevanto;

namespace {

QString words(qsizetype units)
{
    return QStringLiteral("refused ").repeated(units / 8);
}

// The identity service's answer refusing a sign-in with the words `said`.
QByteArray refusal(const QString &said)
{
    const QJsonObject answer{{"error", QJsonObject{{"code", 400}, {"message", said}}}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// The longest wait, in nanoseconds, of the event loop from the press of the e-mail sheet's button
// until the identity service's refusal `answer` is in the error box and painted.
double refusalShown(bench::PeerThread &identity, const QByteArray &answer)
{
    identity.script([&](test::LoopbackServer &server) {
        server.always("POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword",
                      test::ScriptedAnswer(400).header("Content-Type", "application/json").body(answer));
    });
    auto window = std::make_unique<QWidget>();
    window->resize(1000, 760);
    auto *login = new LoginView(window.get());
    login->resize(window->size());
    window->show();
    bench::settle();
    QTest::mouseClick(login->emailButton(), Qt::LeftButton);
    bench::settle();
    QPointer<EmailAuthView> sheet = login->emailSheet() ? qobject_cast<EmailAuthView *>(login->emailSheet()->content()) : nullptr;
    if (!sheet) {
        std::printf("the e-mail sheet did not open\n");
        return 0;
    }
    QTest::keyClicks(sheet->emailField()->entry(), QStringLiteral("ada@example.com"));
    QTest::keyClicks(sheet->passwordField()->entry(), QStringLiteral("Abcdef1!"));
    bench::settle();
    const auto shown = [&] {
        if (!sheet || sheet->submitButton()->isBusy() || !sheet->errorBox()->isVisible())
            return false;
        window->repaint();
        return true;
    };
    const double wait = bench::longestWait([&] { QTest::mouseClick(sheet->submitButton(), Qt::LeftButton); }, shown);
    if (sheet && sheet->errorBox()->message().isEmpty())
        std::printf("the error box showed no words\n");
    window.reset();
    bench::settleWorkers();
    return wait;
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreen();
    QTemporaryDir dataRoot;
    qputenv("BREVANTO_DATA_ROOT", dataRoot.path().toUtf8());
    QApplication app(argc, argv);
    StyleSheet::install(app);
    Animations::setEnabled(false);

    // The identity service at a loopback peer, refusing every sign-in with the words of the case.
    bench::PeerThread identity;
    qputenv("FIREBASE_AUTH_EMULATOR_HOST", identity.baseUrl().mid(int(qstrlen("http://"))).toUtf8());
    IdentityOptions options;
    options.apiKey = QStringLiteral("bench-key");
    options.projectId = QStringLiteral("bench-project");
    test::await(IdentityService::shared().configure(options));
    AuthManager::shared();

    // Fonts, icons, style and the first connection, once.
    refusalShown(identity, refusal(words(1024)));
    double worst = 0;
    const std::pair<const char *, QString (*)(qsizetype)> shapes[] = {
        {"words", words},
        {"letter under marks", bench::letterUnderMarks},
        {"emoji joined over and over", bench::joinedEmoji},
    };
    for (const auto &[name, make] : shapes) {
        const QByteArray small = refusal(make(1024));
        const QByteArray large = refusal(make(1024 * 1024));
        const std::vector<double> waits = bench::bestInTurns(
            3, {[&] { return refusalShown(identity, small); }, [&] { return refusalShown(identity, large); }});
        std::printf("sign-in error box (%s): 1 KB %.1f ms, 1 MB %.1f ms\n", name, waits[0] / 1e6, waits[1] / 1e6);
        worst = std::max(worst, waits[1] / waits[0]);
    }
    bench::printRatio("sign-in error box 1 MB message/1 KB message", worst);
    return 0;
}
