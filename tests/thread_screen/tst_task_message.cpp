/*
 * Checks the pure functions that turn a composer's text and chips into what is sent, and those
 * that derive the pickers' short texts and states. The cases call static functions and compare the
 * returned values, so no sheet or input view is built and no case depends on another. Title,
 * Return-key and model-name cases are table driven: a _data slot fills named columns and the slot
 * of the same name runs once for each row. The attachment cases build their input with the shared
 * item() helper.
 */
#include "pickers/AgentPickerSheet.h"
#include "pickers/EnvironmentPickerSheet.h"
#include "thread_screen/MacTaskInputView.h"
#include "thread_screen/TaskMessage.h"

#include "UnreadableMiddle.h"

#include <QTest>

using namespace brevanto;
using Chord = MacTaskInputView::Chord;
using Effect = MacTaskInputView::Effect;

// What a send makes of the composer's text and chips, and the pickers' derived texts.
class TaskMessageTest : public QObject {
    Q_OBJECT

    static AttachmentItem item(const QString &name, AttachmentItem::AttachmentType type,
                               std::optional<QString> path = std::nullopt)
    {
        // Without a path argument workspacePath stays empty, which is how the cases stand for a
        // chip that has no workspace path.
        AttachmentItem out;
        out.name = name;
        out.type = type;
        out.workspacePath = std::move(path);
        return out;
    }

private slots:
    void title_data()
    {
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<QString>("title");
        // Exactly the limit: the cut starts at the 51st character, and the three dots come on top
        // of the 50 kept.
        const QString fifty = QString(50, QLatin1Char('a'));
        QTest::newRow("three words") << "fix the bug" << "fix the bug";
        QTest::newRow("50 characters stay whole") << fifty << fifty;
        QTest::newRow("51 characters are cut to 50 and dots") << fifty + "b" << fifty + "...";
        // 49 letters and an emoji made of several code points still count 50.
        const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
        // The family is three surrogate pairs and two joiners, 8 UTF-16 units, so this text has a
        // size() of 57 and must still come back whole. A limit counted in QChars would cut it.
        QTest::newRow("emoji counts as one") << QString(49, QLatin1Char('a')) + family
                                             << QString(49, QLatin1Char('a')) + family;
        // Here x is the 51st character, so the cut falls right after the whole family.
        QTest::newRow("emoji is never split") << QString(49, QLatin1Char('a')) + family + "x"
                                              << QString(49, QLatin1Char('a')) + family + "...";
        const QString accented = QString::fromUtf8("e\xCC\x81");
        // Each accented letter is two units: 102 units go in, and 100 plus the dots come out.
        QTest::newRow("combining accent is one character") << accented.repeated(51) << accented.repeated(50) + "...";
        // Hindi syllables and a thumb with a skin tone, each one character: "भा", "र", "त", " ", "👍🏽".
        const QStringList hindi{QStringLiteral("\u092D\u093E"), QStringLiteral("\u0930"), QStringLiteral("\u0924"),
                                QStringLiteral(" "), QStringLiteral("\U0001F44D\U0001F3FD")};
        // Repeats the five characters in turn, so 50 is ten full rounds and the 51st is the first
        // syllable again, itself two code points.
        const auto characters = [&](int count) {
            QString out;
            for (int i = 0; i < count; ++i)
                out += hindi.at(i % hindi.size());
            return out;
        };
        QTest::newRow("50 Hindi and emoji characters stay whole") << characters(50) << characters(50);
        QTest::newRow("51 Hindi and emoji characters are cut to 50") << characters(51) << characters(50) + "...";
    }

    void title()
    {
        QFETCH(QString, trimmed);
        QFETCH(QString, title);
        QCOMPARE(TaskMessage::title(trimmed), title);
    }

    void preambleListsEveryFileAndKeepsTheTypedText()
    {
        const QList<AttachmentItem> items = {
            item("a.pdf", AttachmentItem::AttachmentType::document, "/workspace/docs/a.pdf"),
            item("b.png", AttachmentItem::AttachmentType::image),
        };
        // A file with a workspace path is listed with that path as it is; one without gets
        // /workspace/uploads/ and its name. The typed text follows the hidden block with its outer
        // spaces kept.
        QCOMPARE(TaskMessage::content("  look at these ", items),
                 QString("<hidden>[FILE CONTEXT - The following files are available in your workspace for this task:\n\n"
                         "- a.pdf (Path: /workspace/docs/a.pdf)\n"
                         "- b.png (Path: /workspace/uploads/b.png)"
                         "\n\nYou have direct access to read and use these files.]</hidden>\n\n  look at these "));
        // With no files there is no hidden block at all, not an empty one.
        QCOMPARE(TaskMessage::content("  as typed ", {}), QString("  as typed "));
    }

    void messageAttachmentsCarryIdTypeAndBytes()
    {
        AttachmentItem photo = item("p.png", AttachmentItem::AttachmentType::image, "p.png");
        photo.imageData = QByteArray("png-bytes");
        const QList<MessageAttachment> out = TaskMessage::messageAttachments(
            {photo, item("d.docx", AttachmentItem::AttachmentType::document), item("f.bin", AttachmentItem::AttachmentType::file)});
        QCOMPARE(out.size(), 3);
        // The id is sent in upper case without braces: 32 hex digits and 4 dashes make the 36
        // characters checked next.
        QCOMPARE(out[0].id, photo.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(out[0].id.size(), 36);
        QCOMPARE(out[0].type, QString("image"));
        QCOMPARE(out[0].imageData, std::optional<QByteArray>(QByteArray("png-bytes")));
        // Only the image keeps a type of its own; document and file both go out as "file".
        QCOMPARE(out[1].type, QString("file"));
        QCOMPARE(out[2].type, QString("file"));
        // A missing path stays missing here; the uploads path is made up only in the preamble's
        // text.
        QCOMPARE(out[1].workspacePath, std::nullopt);
    }

    void returnChords_data()
    {
        QTest::addColumn<Chord>("chord");
        QTest::addColumn<bool>("shiftUsed");
        QTest::addColumn<Effect>("effect");
        QTest::newRow("command-return sends") << Chord::commandReturn << false << Effect::send;
        QTest::newRow("command-return sends after shift-return") << Chord::commandReturn << true << Effect::send;
        QTest::newRow("shift-return breaks the line") << Chord::shiftReturn << false << Effect::lineBreak;
        QTest::newRow("shift-return breaks the line again") << Chord::shiftReturn << true << Effect::lineBreak;
        QTest::newRow("return sends") << Chord::plainReturn << false << Effect::send;
        // The one chord whose effect depends on shiftUsed; the other two give the same effect in
        // both of their rows.
        QTest::newRow("return breaks the line once shift was used") << Chord::plainReturn << true << Effect::lineBreak;
    }

    void returnChords()
    {
        QFETCH(Chord, chord);
        QFETCH(bool, shiftUsed);
        QFETCH(Effect, effect);
        QCOMPARE(MacTaskInputView::effect(chord, shiftUsed), effect);
    }

    void modelShortName_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("shortName");
        // A known id needs its own name: the last-piece rule used for unknown ids would give "5"
        // here.
        QTest::newRow("sonnet") << "claude-sonnet-4-5" << "Sonnet";
        QTest::newRow("haiku") << "claude-haiku-4-5" << "Haiku";
        QTest::newRow("opus") << "claude-opus-4-6" << "Opus";
        QTest::newRow("known id in other case falls to the last piece") << "Claude-Sonnet-4-5" << "5";
        // Capitalising also lowers the rest of the piece, so MODEL becomes Model.
        QTest::newRow("last dash piece capitalised") << "my-custom-MODEL" << "Model";
        QTest::newRow("no dash unchanged") << "gpt5" << "gpt5";
        QTest::newRow("empty") << "" << "";
    }

    void modelShortName()
    {
        QFETCH(QString, model);
        QFETCH(QString, shortName);
        QCOMPARE(AgentPickerSheet::modelShortName(model), shortName);
    }

    void instructionPreview()
    {
        const QString forty(40, QLatin1Char('i'));
        QCOMPARE(AgentPickerSheet::instructionPreview(forty), std::optional<QString>(forty));
        // The limit is 40 characters before the dots, so the result is 43 long.
        QCOMPARE(AgentPickerSheet::instructionPreview(forty + "j"), std::optional<QString>(forty + "..."));
        // Empty and absent instructions both give no preview, rather than an empty string.
        QCOMPARE(AgentPickerSheet::instructionPreview(QString()), std::nullopt);
        QCOMPARE(AgentPickerSheet::instructionPreview(std::nullopt), std::nullopt);
    }

    // A task's title and an agent's instructions in the picker read the start of a text of any
    // length: the middle of the text here is memory nobody may read.
    void shortFormsReadTheStartOfALongText()
    {
        // The readable start of 16,384 characters is far longer than the 50 and 40 needed, so some
        // reading ahead is allowed, but a pass over the whole text, such as a full count of its
        // characters, would touch the unreadable part.
        const test::TextWithUnreadableMiddle text(QString(16 * 1024, QLatin1Char('t')), 4 * 1024 * 1024, QStringLiteral("end"));
        QVERIFY(text.isValid());
        QCOMPARE(TaskMessage::title(text.text()), QString(50, QLatin1Char('t')) + "...");
        QCOMPARE(AgentPickerSheet::instructionPreview(text.text()), std::optional<QString>(QString(40, QLatin1Char('t')) + "..."));
    }

    // The first argument says whether a load is running, the second whether there are entries to
    // show.
    void pickersLoadingStates()
    {
        // A reload over a filled list keeps the agents but hides the environments.
        QCOMPARE(AgentPickerSheet::content(true, true), AgentPickerSheet::Content::list);
        QCOMPARE(AgentPickerSheet::content(true, false), AgentPickerSheet::Content::loading);
        QCOMPARE(AgentPickerSheet::content(false, false), AgentPickerSheet::Content::empty);
        // Same arguments as the agents' first check, opposite result: for environments loading
        // wins over a filled list.
        QCOMPARE(EnvironmentPickerSheet::content(true, true), EnvironmentPickerSheet::Content::loading);
        QCOMPARE(EnvironmentPickerSheet::content(false, false), EnvironmentPickerSheet::Content::empty);
        QCOMPARE(EnvironmentPickerSheet::content(false, true), EnvironmentPickerSheet::Content::list);
    }
};

// Runs without a GUI application, which is enough while the cases call only static functions; a
// case that creates a widget would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TaskMessageTest)
#include "tst_task_message.moc"
