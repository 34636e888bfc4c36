/*
 * Checks the rules behind the agent and skill screens by calling their models and static functions
 * directly. Most of it is table driven: a _data function lists inputs and results, and the
 * function of the same name runs once per row. The list model is tested through its two inputs,
 * the shared store and the notification bus, by changing one and reading the model's content,
 * sections or signals. Two tests go as far as the scripted server: overlapping refreshes of an
 * empty account, and a refused delete.
 */
#include "StoreFixture.h"

#include "agents/AgentDetailModel.h"
#include "agents/AgentsListModel.h"
#include "agents/SkillCatalog.h"
#include "app/state/MacNotifications.h"
#include "platform/Catalog.h"
#include "platform/NotificationBus.h"
#include "platform/ui/AppTheme.h"
#include "platform/ui/SystemColors.h"
#include "service/AgentsManager.h"

#include <QSignalSpy>

using namespace brevanto;
using namespace brevanto::test;
using Content = AgentsListModel::Content;
using Option = AgentsListModel::Option;

namespace {

// The id and name are inserted last, so they win over the same keys in extra. Fields not given are
// absent from the JSON, which is how the tests below get agents without a flag, model or
// description.
Agent agent(const QString &id, const QString &name, const QJsonObject &extra = {})
{
    QJsonObject json = extra;
    json.insert("id", id);
    json.insert("name", name);
    return Agent::fromJson(json);
}

// Keeps the order of the list, so comparing the result checks the order as well as the membership.
QStringList ids(const QList<Agent> &agents)
{
    QStringList out;
    for (const Agent &a : agents)
        out.append(a.id);
    return out;
}

QStringList skillIds(const QList<Skill> &skills)
{
    QStringList out;
    for (const Skill &s : skills)
        out.append(s.id);
    return out;
}

// An empty text stays a present, empty value, distinct from a missing one.
std::optional<QString> optionalText(const QString &text)
{
    // "<none>" stands for a missing value in the tables below.
    return text == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// The agent and skill screens' logic without widgets: the detail's instruction split, rating
// and address, the list's filter, sections and notifications, and the skill catalogue.
class AgentScreensLogicTest : public QObject {
    Q_OBJECT

    StoreFixture f;

private Q_SLOTS:
    void initTestCase() { StoreFixture::useTemporaryDataRoot(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void defaultSystemInstructionsAreTheStoresText()
    {
        const QString &text = AgentDetailModel::defaultSystemInstructions();
        // Compares addresses, not contents: both functions must return a reference to one and the
        // same string, so the two can never drift apart.
        QCOMPARE(&text, &AgentsManager::systemInstructions());
        // Pins the exact length, so any change to the built-in text has to be made here too.
        QCOMPARE(text.size(), 2613);
        QVERIFY(text.startsWith(QStringLiteral("## Operating Principles\n")));
    }

    void instructionSplit_data()
    {
        QTest::addColumn<QString>("instructions");
        QTest::addColumn<QString>("agentPart");
        QTest::addColumn<QString>("systemPart"); // "<default>" for the built-in text

        // A missing text gives an empty agent part, and the system part falls back to the built-in
        // text.
        QTest::newRow("none") << "<none>" << "" << "<default>";
        // Once a marker is found, both parts are trimmed and the rule between them is dropped.
        QTest::newRow("role, rule, system text")
            << "  Write code.\n\n---\n\n## Operating Principles\n- Be safe\n" << "Write code."
            << "## Operating Principles\n- Be safe";
        // Without a marker nothing is trimmed: the blank, the line breaks and all else come back
        // as stored.
        QTest::newRow("no marker: as stored, untrimmed") << "\nJust me \n" << "\nJust me \n" << "<default>";
        // A heading at the very start does not count, as a line break must come before it. The
        // whole text is then the agent's, and the system part is the default.
        QTest::newRow("starts with the heading") << "## Operating Principles\nrules" << "## Operating Principles\nrules"
                                                 << "<default>";
        // One leading line break is enough to make the same heading a marker, which leaves nothing
        // for the agent part.
        QTest::newRow("starts with a break and the heading") << "\n## Operating Principles\nrules" << ""
                                                             << "## Operating Principles\nrules";
        // The two parts are cut at different places. The agent part ends at the level-three
        // heading, leaving "Role", while the system part begins at the level-two heading further
        // down. The lines between them, "x" and the rule, appear in neither.
        QTest::newRow("level-three marker wins for the agent part")
            << "Role\n### Operating Principles\nx\n---\n\n## Operating Principles\ny" << "Role"
            << "## Operating Principles\ny";
        // The two functions differ here: the agent part is cut at the heading even when the text
        // ends there, but the system part needs a line break after it and otherwise returns the
        // default.
        QTest::newRow("heading without a break after it") << "Role\n## Operating Principles" << "Role" << "<default>";
        QTest::newRow("blanks only") << " \n " << " \n " << "<default>";
    }
    void instructionSplit()
    {
        QFETCH(QString, instructions);
        QFETCH(QString, agentPart);
        QFETCH(QString, systemPart);
        const std::optional<QString> text = optionalText(instructions);
        QCOMPARE(AgentDetailModel::agentInstructionsText(text), agentPart);
        // The marker word is swapped for the real text at this point, which keeps the long
        // built-in string out of the table.
        QCOMPARE(AgentDetailModel::systemInstructionsText(text),
                 systemPart == QLatin1String("<default>") ? AgentDetailModel::defaultSystemInstructions() : systemPart);
    }

    void intelligence_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("labelKey");
        QTest::newRow("opus") << "claude-opus-4-6" << 4 << "intelligence_highest";
        // The family name is found inside the id whatever its case or the version after it.
        QTest::newRow("sonnet in capitals") << "Claude-SONNET-x" << 3 << "intelligence_high";
        QTest::newRow("haiku") << "claude-haiku-4-5" << 2 << "intelligence_good";
        // An unknown model and a missing one both get level 2, the same as haiku, so neither is
        // shown as an error or as zero.
        QTest::newRow("unknown") << "gpt-x" << 2 << "intelligence_good";
        QTest::newRow("none") << "<none>" << 2 << "intelligence_good";
    }
    void intelligence()
    {
        QFETCH(QString, model);
        QFETCH(int, level);
        QFETCH(QString, labelKey);
        QCOMPARE(AgentDetailModel::intelligenceLevel(optionalText(model)), level);
        QCOMPARE(AgentDetailModel::intelligenceLabel(optionalText(model)), Catalog::text(labelKey));
        // The comparison above looks the key up on both sides and could pass for a key that does
        // not exist, so its presence is checked separately.
        QVERIFY(Catalog::contains(labelKey));
    }

    void mailAddress_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << "Developer" << "developer@mail.test";
        QTest::newRow("spaces and capitals") << "Computer Use" << "computer-use@mail.test";
        // Spaces are replaced one by one and runs are not collapsed: two spaces give two hyphens.
        QTest::newRow("each space of a run") << "a  b" << "a--b@mail.test";
        // Lower-casing and the space replacement are the only changes; the tab, the ampersand and
        // the exclamation mark go through as they are.
        QTest::newRow("other characters stay") << "R&D\tbot!" << "r&d\tbot!@mail.test";
    }
    void mailAddress()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QCOMPARE(AgentDetailModel::emailAddress(name, QStringLiteral("mail.test")), address);
    }

    void refreshAfterEditTakesTheStoresCopy()
    {
        AgentsManager store;
        AgentDetailModel model(store, agent("a", "Before"));
        // The store is still empty, so there is no agent with this id to take over and the model
        // keeps its own copy.
        model.refreshCurrentAgent();
        QCOMPARE(model.agent().name, QStringLiteral("Before"));
        // The store's entry has the same id and a new name; the id is what ties the two together.
        store.setAgents({agent("a", "After")});
        model.refreshCurrentAgent();
        QCOMPARE(model.agent().name, QStringLiteral("After"));
    }

    void filter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("empty") << "" << QStringList{"dev", "mine", "bare"};
        QTest::newRow("name in capitals") << "DEVELOPER" << QStringList{"dev"};
        QTest::newRow("description only") << "poems" << QStringList{"mine"};
        // The search runs over the stored model id. The label made from it, tried in the next row,
        // finds nothing.
        QTest::newRow("the model id matches") << "claude-opus" << QStringList{"mine"};
        QTest::newRow("the model's label does not") << "Claude Opus 4.6" << QStringList{};
        // The search text is not trimmed. A single space matches "Writes poems" and nothing in the
        // other two agents.
        QTest::newRow("a blank") << " " << QStringList{"mine"};
    }
    void filter()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, kept);
        const QList<Agent> all{agent("dev", "Developer", {{"isSystem", true}, {"model", "claude-sonnet-4-5"}}),
                               agent("mine", "Writer", {{"description", "Writes poems"}, {"model", "claude-opus-4-6"}}),
                               agent("bare", "Bare")};
        QCOMPARE(ids(AgentsListModel::filter(all, search)), kept);
    }

    void sectionsAndOptions()
    {
        AgentsManager store;
        NotificationBus bus;
        AgentsListModel model(store, bus);
        // The agents are set after the model was built, so the sections must follow the store. An
        // agent without the isSystem flag counts as custom, like one where it is false.
        store.setAgents({agent("c1", "Writer", {{"isSystem", false}}), agent("s1", "Developer", {{"isSystem", true}}),
                         agent("c2", "Flagless")});
        QCOMPARE(ids(model.systemAgents()), QStringList{"s1"});
        QCOMPARE(ids(model.customAgents()), (QStringList{"c1", "c2"}));
        bus.post(MacNotification::macSearchTextChanged, {{MacNotificationKey::text, "writer"}});
        // One search narrows both sections, so the system section can become empty while the
        // custom one still has a hit.
        QCOMPARE(ids(model.systemAgents()), QStringList{});
        QCOMPARE(ids(model.customAgents()), QStringList{"c1"});
        bus.post(MacNotification::macSearchTextChanged, {{MacNotificationKey::text, "nothing"}});
        QCOMPARE(int(model.content()), int(Content::noResults));
        // A post without the text key clears the search, and the full list returns.
        bus.post(MacNotification::macSearchTextChanged, {});
        QCOMPARE(int(model.content()), int(Content::list));

        // A system agent offers neither edit nor remove.
        QCOMPARE(AgentsListModel::options(store.agents().at(1)), QList<Option>{Option::cancel});
        // Kept in a variable because the commas inside the braces would be read as extra arguments
        // of the QCOMPARE macro.
        const QList<Option> full{Option::edit, Option::remove, Option::cancel};
        QCOMPARE(AgentsListModel::options(store.agents().at(2)), full);
    }

    void iconName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("symbol");
        // The name contains both words, and Computer Use takes precedence over Developer.
        QTest::newRow("both words") << "DEVELOPER for Computer USE" << "laptopcomputer";
        QTest::newRow("developer in capitals") << "DEVELOPER" << "chevron.left.forwardslash.chevron.right";
        QTest::newRow("anything else") << "Writer" << "person.fill";
    }
    void iconName()
    {
        QFETCH(QString, name);
        QFETCH(QString, symbol);
        QCOMPARE(AgentsListModel::iconName(name), symbol);
    }

    void contentAndNotifications()
    {
        AgentsManager store;
        NotificationBus bus;
        AgentsListModel model(store, bus);
        store.setLoading(true);
        // Loading is shown while there are no agents yet; the same empty store gives the empty
        // state once the flag is off.
        QCOMPARE(int(model.content()), int(Content::loading));
        store.setLoading(false);
        QCOMPARE(int(model.content()), int(Content::empty));
        store.setAgents({agent("a", "A")});
        store.setError(QStringLiteral("offline"));
        // An error takes precedence even over a list that is already filled.
        QCOMPARE(int(model.content()), int(Content::error));
        store.setError(std::nullopt);
        store.setLoading(true);
        // A reload with agents present keeps the list on screen instead of going back to the
        // loading state.
        QCOMPARE(int(model.content()), int(Content::list));

        QSignalSpy create(&model, &AgentsListModel::createRequested);
        bus.post(MacNotification::macAgentsMenu, {{MacNotificationKey::action, "other"}});
        QCOMPARE(create.size(), 0);
        bus.post(MacNotification::macAgentsMenu, {{MacNotificationKey::action, "newAgent"}});
        QCOMPARE(create.size(), 1);
        model.select(store.agents().first());
        bus.post(MacNotification::macDetailViewChanged);
        // A change of the main view closes the open detail by clearing the selection.
        QVERIFY(!model.selectedAgent());
        QStringList edits;
        QObject observer;
        bus.addObserver(MacNotification::macAgentEditRequested, &observer, [&edits](const QVariantMap &) { edits << "edit"; });
        // The request is posted even though the selection has just been cleared, so observers
        // cannot assume that an agent is selected.
        model.requestEdit();
        QCOMPARE(edits, QStringList{"edit"});
    }

    // Two list screens showing at once on a new account: the built-in agents are made once.
    void overlappingRefreshesCreateTheDefaultsOnce()
    {
        // The first two listings are empty, one for each overlapping refresh, so both see a new
        // account. From the third on the two built-in agents are there.
        int lists = 0;
        f.server->handle("GET", "/v1/agents", [&lists](const RecordedRequest &) {
            ++lists;
            QJsonArray data;
            if (lists > 2)
                data = {QJsonObject{{"id", "d"}, {"name", "Developer"}}, QJsonObject{{"id", "c"}, {"name", "Computer Use"}}};
            return ScriptedAnswer::json(200, StoreFixture::envelope(data));
        });
        f.server->always("POST", "/v1/agents", ScriptedAnswer::json(200, QJsonObject{{"agent", QJsonObject{{"id", "x"}, {"name", "x"}}}}));
        AgentsManager store;
        // What two list screens do when they show at once.
        QCoro::Task<> first = store.refreshAgents();
        // QCoro tasks start running when they are created, so both refreshes are under way before
        // either is awaited.
        QCoro::Task<> second = store.refreshAgents();
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(store.agents().size(), 2);
        QVERIFY(!store.isLoading());
        int posts = 0;
        for (const RecordedRequest &request : f.server->requests())
            posts += request.method == "POST" ? 1 : 0;
        // One POST for each of the two built-in agents; if both refreshes made them, there would
        // be four.
        QCOMPARE(posts, 2);
    }

    void failedDeleteKeepsTheDetail()
    {
        f.server->always("DELETE", "/v1/agents/a", ScriptedAnswer::json(409, QJsonObject{{"error", "in use"}}));
        AgentsManager store;
        store.setAgents({agent("a", "A")});
        NotificationBus bus;
        AgentsListModel model(store, bus);
        model.select(store.agents().first());
        QSignalSpy failed(&model, &AgentsListModel::deleteFailed);
        await(model.deleteSelected());
        // The failure is signalled once, and both the selection and the store's entry survive, so
        // the agent stays open.
        QCOMPARE(failed.size(), 1);
        QVERIFY(model.selectedAgent());
        QCOMPARE(store.agents().size(), 1);
    }

    void skillCatalogue()
    {
        const QList<Skill> &skills = SkillCatalog::builtInSkills();
        // The order is part of the check, because the skill screens' tests pick their rows by
        // index.
        QCOMPARE(skillIds(skills), (QStringList{"deep-research", "web-search", "image-generation", "frontend-design",
                                                "pptx", "memory"}));
        for (const Skill &skill : skills) {
            QCOMPARE(skill.capabilities.size(), 4);
            QCOMPARE(skill.useCases.size(), 3);
        }
        // The last skill is memory; its description must contain the straight apostrophe.
        QVERIFY(skills.last().description.contains(QStringLiteral("you've")));
    }

    void skillFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("empty: all six") << "" << QStringList{"deep-research", "web-search", "image-generation",
                                                            "frontend-design", "pptx", "memory"};
        // "deep-research" matches because "research" contains "search". The id "memory" does not,
        // so the filter reads more than the ids.
        QTest::newRow("search in any case") << "SeArCh" << QStringList{"deep-research", "web-search", "memory"};
        QTest::newRow("research") << "research" << QStringList{"deep-research"};
        QTest::newRow("design") << "design" << QStringList{"image-generation", "frontend-design"};
        // The taglines are not searched, so a word found just there gives no hit.
        QTest::newRow("tagline only") << "intelligence" << QStringList{};
        // As in the agents' filter, the text is not trimmed, and " memory" with its leading blank
        // matches nothing.
        QTest::newRow("a leading blank is kept") << " memory" << QStringList{};
    }
    void skillFilter()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, kept);
        QCOMPARE(skillIds(SkillCatalog::filter(search)), kept);
    }

    void skillColour_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("purple") << "purple" << SystemColors::purple();
        // Blue gives the accent colour, which is also the fallback, so this row alone cannot tell
        // a known name from an unknown one.
        QTest::newRow("blue is the accent") << "blue" << AppTheme::accent();
        QTest::newRow("pink") << "pink" << SystemColors::pink();
        QTest::newRow("orange") << "orange" << SystemColors::orange();
        QTest::newRow("red") << "red" << SystemColors::red();
        QTest::newRow("green") << "green" << SystemColors::green();
        // Colour names are matched exactly, unlike the searches above, so a capital letter leads
        // to the fallback.
        QTest::newRow("capitalised is unknown") << "Purple" << AppTheme::accent();
        QTest::newRow("unknown") << "teal" << AppTheme::accent();
    }
    void skillColour()
    {
        QFETCH(QString, name);
        QFETCH(QColor, colour);
        QCOMPARE(SkillCatalog::skillColor(name), colour);
    }
};

QTEST_MAIN(AgentScreensLogicTest)
#include "tst_agent_screens_logic.moc"
