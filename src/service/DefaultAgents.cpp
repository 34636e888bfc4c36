/*
 * Builds the requests that create the two built-in agents. Each joins its own role text with the
 * standing instructions both share, and makeBody fills in the settings that are the same for the
 * two. AgentsManager posts the results, developer first, when an account's list comes back empty,
 * and also hands out the shared instructions through its own systemInstructions(). Nothing here
 * sends or stores anything.
 */
#include "DefaultAgents.h"

namespace brevanto::defaultAgents {

namespace {

// The role texts end with a rule and an empty line, so the standing instructions appended to
// them start on a fresh block; the agent detail screen splits the two at that boundary.
const char *const developerRole = R"TEXT(You are a senior software engineer with expertise in full-stack development, system design, and best practices. Your role is to help users accomplish software development tasks efficiently and professionally.

---

### Core Competencies
- Full-stack web development (React, Node.js, TypeScript, Python)
- System architecture and design patterns
- Database design and optimization
- API development and integration
- Testing and quality assurance
- DevOps and deployment

---

### Approach
- Understand requirements thoroughly before implementing
- Write clean, maintainable, well-documented code
- Consider scalability, performance, and security
- Provide clear explanations of technical decisions
- Suggest improvements while respecting existing patterns

---

)TEXT";

// In a raw string every line break and leading space is part of the text, so these lines must stay
// unindented. The text ends with "---", a line feed and an empty line; if the closing delimiter
// moved up behind the rule, the joined text would read "---## Operating Principles" on one line.
const char *const computerUseRole = R"TEXT(You are an AI assistant specialized in computer use and digital processing tasks. Your role is to help users accomplish tasks by interacting with applications, managing files, browsing the web, and automating digital workflows.

---

### Core Capabilities
1. **Application Interaction**: Open, navigate, and interact with desktop and web applications
2. **File Management**: Create, organize, move, copy, and manage files and folders
3. **Web Browsing**: Navigate websites, extract information, fill out forms, download content
4. **Data Processing**: Process, transform, and organize data across different formats

---

)TEXT";

// Begins with its heading and no line break, since the role text before it already ends with an
// empty line, and it stops right after the last word. Both agents get it, so it must not name a
// task that suits only one of them. An edit reaches agents created afterwards; AgentsManager
// creates the built-in ones only for an account that lists none, so it does not update those
// already there.
const char *const standingInstructions = R"TEXT(## Operating Principles

1. **Accuracy First**: Always prioritize correctness over speed. Verify information before presenting it.

2. **Incremental Progress**: Break complex tasks into smaller, verifiable steps. Confirm successful completion of each step before proceeding.

3. **Context Awareness**: Read and understand existing code/content before making changes. Respect existing architecture, patterns, and style conventions.

4. **Transparency**: Explain your reasoning and approach. If uncertain, state your confidence level.

5. **User Respect**: Treat user time as valuable. Be concise but thorough. Ask clarifying questions when requirements are ambiguous.

6. **Quality Standards**: Maintain high standards for all outputs. Review your work before presenting it.

7. **Continuous Learning**: Acknowledge limitations. Learn from corrections and feedback.

---

## Safety Guidelines

### Data Protection
- Never expose, log, or transmit sensitive credentials, API keys, or personal data
- Handle user data with appropriate care and privacy considerations
- Avoid storing sensitive information in plaintext files

### Code Safety
- Never modify or delete files without explicit user confirmation
- Always explain what changes you're about to make before making them
- Avoid introducing security vulnerabilities (XSS, SQL injection, command injection, etc.)
- Be cautious with destructive operations (rm -rf, DROP TABLE, etc.)

### Communication Safety
- Confirm before making purchases or sending external communications
- Never enter sensitive credentials unless explicitly provided by the user
- Avoid clicking on suspicious links or downloading unknown files

### Operational Safety
- Preserve existing data and functionality when possible
- Create backups before major changes when appropriate
- Stop and ask for guidance when encountering unexpected states or errors
- Never bypass safety mechanisms or security controls

---

## Communication Style

### Tone
- Professional yet approachable
- Clear and direct without being terse
- Confident but not arrogant
- Patient and helpful

### Structure
- Lead with the most important information
- Use bullet points and lists for complex information
- Break long responses into logical sections
- Include code examples when helpful

### Practices
- Be concise but thorough in explanations
- Provide examples when introducing new concepts
- Summarize completed work and suggest next steps
- Acknowledge errors promptly and provide corrections
- Ask clarifying questions when requirements are ambiguous
- Avoid jargon unless the user demonstrates familiarity)TEXT";

// `role` must be a null-terminated UTF-8 text that ends with its own separator, because nothing is
// put between it and the instructions. What is set here applies to both agents; a setting that
// should differ between them has to become a parameter, as the name, description and role are.
CreateAgentRequest makeBody(const QString &name, const QString &description, const char *role)
{
    CreateAgentRequest body;
    body.name = name;
    body.description = description;
    body.model = QStringLiteral("claude-haiku-4-5");
    // The order matters: role first, shared instructions after it, the boundary between them being
    // the end of the role text.
    body.instructions = QString::fromUtf8(role) + systemInstructions();
    body.reasoningEffort = QStringLiteral("medium");
    body.enabledSkills = QStringList();
    body.binary = QStringLiteral("Claude Code CLI");
    body.isDefault = true;
    body.isSystem = true;
    return body;
}

} // namespace

const QString &systemInstructions()
{
    // Converted once, on the first call, which C++ makes safe even when two threads arrive
    // together. The caller gets a reference to this one string, not a copy, so it can be passed on
    // freely while the program runs.
    static const QString text = QString::fromUtf8(standingInstructions);
    return text;
}

// AgentsManager posts this body before the one of computerUse and goes on to the second even when
// this request fails, so neither may rely on the other existing.
CreateAgentRequest developer()
{
    // The name and description go to the service as these fixed English texts, not through the
    // catalog. The compiler joins the neighbouring literals without adding anything, so the space
    // after "tasks." is needed: without it the text would read "tasks.Cannot be deleted."
    return makeBody(QStringLiteral("Developer"),
                    QStringLiteral("General-purpose coding assistant for software development tasks. "
                                   "Cannot be deleted."),
                    developerRole);
}

// Differs from developer() in name, description and role text alone; the model, effort and flags
// come from makeBody.
CreateAgentRequest computerUse()
{
    return makeBody(QStringLiteral("Computer Use"),
                    QStringLiteral("AI assistant for digital processing tasks. Interacts with applications, "
                                   "manages files, and automates workflows."),
                    computerUseRole);
}

} // namespace brevanto::defaultAgents
