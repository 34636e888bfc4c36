/*
 * Holds the built-in skills as a constant table and answers two questions about it: which skills
 * match a search, and which colour an accent name stands for. The table is built once and handed
 * out by reference, while filter() returns a list of its own. Nothing here keeps state between
 * calls, so the same search text gives the same skills in the same order.
 */
#include "SkillCatalog.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/SystemColors.h"

namespace brevanto {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Its order is the order in which skills are listed, with or without a search.
const QList<Skill> &SkillCatalog::builtInSkills()
{
    // Values are matched to fields by position: id, name, tagline, description, icon, accent name,
    // capabilities, example prompts. Most neighbours are plain strings, so swapping two of them
    // would still compile and only show on screen. Descriptions are written as two adjacent
    // literals that the compiler joins, which is why the first one ends in a space; without it the
    // words at the break would run together. An accent name that skillColor() doesn't list falls
    // back to the theme's accent.
    static const QList<Skill> skills{
        {QStringLiteral("deep-research"), QStringLiteral("Deep Research"),
         QStringLiteral("Comprehensive research & analysis"),
         QStringLiteral("Conduct in-depth research on any topic using Gemini Deep Research API. Get multi-source "
                        "analysis, academic citations, and comprehensive reports."),
         QStringLiteral("binoculars.fill"), QStringLiteral("purple"),
         {QStringLiteral("Multi-source research synthesis"), QStringLiteral("Academic paper analysis"),
          QStringLiteral("Market trend research"), QStringLiteral("Fact-checking with citations")},
         {QStringLiteral("Research quantum computing advances"), QStringLiteral("Analyze market trends in EV industry"),
          QStringLiteral("Investigate climate change mitigation")}},
        {QStringLiteral("web-search"), QStringLiteral("Web Search"), QStringLiteral("Real-time web intelligence"),
         QStringLiteral("Access real-time information from the web. Get current news, quick fact lookups, and "
                        "website-specific searches with summarized results."),
         QStringLiteral("globe"), QStringLiteral("blue"),
         {QStringLiteral("Real-time web search"), QStringLiteral("News aggregation"),
          QStringLiteral("Source verification"), QStringLiteral("Summary generation")},
         {QStringLiteral("Latest AI regulation news"), QStringLiteral("Current cryptocurrency prices"),
          QStringLiteral("Recent product reviews")}},
        {QStringLiteral("image-generation"), QStringLiteral("Image Generation"),
         QStringLiteral("AI-powered visual creation"),
         QStringLiteral("Generate stunning images from text descriptions using advanced diffusion models. Create "
                        "artwork, illustrations, logos, and designs."),
         QStringLiteral("photo.fill"), QStringLiteral("pink"),
         {QStringLiteral("Text-to-image generation"), QStringLiteral("Style customization"),
          QStringLiteral("High-resolution output"), QStringLiteral("Multiple art styles")},
         {QStringLiteral("Create watercolor landscapes"), QStringLiteral("Design tech startup logos"),
          QStringLiteral("Generate futuristic cityscapes")}},
        {QStringLiteral("frontend-design"), QStringLiteral("Frontend Design"), QStringLiteral("Distinctive UI creation"),
         QStringLiteral("Create production-grade frontend interfaces with high design quality. Build memorable web "
                        "components, pages, and applications that avoid generic AI aesthetics."),
         QStringLiteral("paintpalette.fill"), QStringLiteral("orange"),
         {QStringLiteral("Bold aesthetic directions"), QStringLiteral("Distinctive typography choices"),
          QStringLiteral("Cohesive color themes"), QStringLiteral("Purposeful motion & animations")},
         {QStringLiteral("Build a luxury brand landing page"), QStringLiteral("Create a brutalist dashboard UI"),
          QStringLiteral("Design a retro-futuristic interface")}},
        {QStringLiteral("pptx"), QStringLiteral("PowerPoint"), QStringLiteral("Professional presentations"),
         QStringLiteral("Create, edit, and analyze PowerPoint presentations. Build from scratch with HTML workflows, "
                        "work with templates, or edit existing presentations using OOXML."),
         QStringLiteral("rectangle.stack.fill"), QStringLiteral("red"),
         {QStringLiteral("Create from scratch or templates"), QStringLiteral("OOXML editing & validation"),
          QStringLiteral("Thumbnail grid generation"), QStringLiteral("Text extraction & replacement")},
         {QStringLiteral("Create a sales pitch deck"), QStringLiteral("Update branding across all slides"),
          QStringLiteral("Extract content from presentations")}},
        {QStringLiteral("memory"), QStringLiteral("Memory"), QStringLiteral("Recall past conversations"),
         QStringLiteral("Search through your past threads and conversations to recall previous work, find solutions "
                        "you've implemented before, or remember context from earlier tasks."),
         QStringLiteral("brain.head.profile"), QStringLiteral("green"),
         {QStringLiteral("Search past threads by topic"), QStringLiteral("Find previous solutions"),
          QStringLiteral("Recall earlier context"), QStringLiteral("Filter by thread status")},
         {QStringLiteral("Remember how I handled the auth flow"), QStringLiteral("Find threads about database migrations"),
          QStringLiteral("Look up the Flask API I built before")}},
    };
    return skills;
}

// Names are compared exactly, including case: "purple" gives purple, but "Purple" matches no
// branch and ends at the accent. A new accent name in the table needs a branch here to get a
// colour of its own.
QColor SkillCatalog::skillColor(const QString &accentColor)
{
    if (accentColor == QLatin1String("purple"))
        return SystemColors::purple();
    if (accentColor == QLatin1String("pink"))
        return SystemColors::pink();
    if (accentColor == QLatin1String("orange"))
        return SystemColors::orange();
    if (accentColor == QLatin1String("red"))
        return SystemColors::red();
    if (accentColor == QLatin1String("green"))
        return SystemColors::green();
    // Web Search, whose accent is "blue", gets its colour from this line.
    return AppTheme::accent();
}

// Matches parts of words, whatever their case. "search" finds three skills: Deep Research and Web
// Search by name, and Memory by its description. Taglines, capabilities and example prompts are
// not looked at, so "quantum", which occurs only in a prompt of Deep Research, finds nothing.
QList<Skill> SkillCatalog::filter(const QString &searchText)
{
    if (searchText.isEmpty())
        return builtInSkills();
    // Lowered once for the whole loop. The text is not trimmed, so a space typed before or after a
    // word has to occur in the skill's text as well.
    const QString query = searchText.toLower();
    QList<Skill> out;
    for (const Skill &skill : builtInSkills())
        if (skill.name.toLower().contains(query) || skill.description.toLower().contains(query))
            out.append(skill);
    return out;
}

} // namespace brevanto
