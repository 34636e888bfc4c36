#pragma once

#include <QString>
#include <QTextStream>

namespace brevanto::bench {

// A markdown document of about `bytes` characters as long documents are written: headings, short
// paragraphs with bold words, code spans and links, lists, code, a rule now and then.
inline QString realisticDocument(qsizetype bytes)
{
    QString out;
    QTextStream stream(&out);
    stream << "# Operations handbook\n\n";
    for (int section = 0; out.size() < bytes; ++section) {
        stream << "## " << section + 1 << ". Service " << section << " and its rollout\n\n"
               << "The service **" << section << "** moved to the new cluster last week. Its owners checked the "
               << "dashboards, the `deploy` job and [the runbook](https://example.com/runbook/" << section
               << ") before they switched the traffic over.\n\n"
               << "Nothing in the logs pointed to a problem, and the error budget held.\n\n"
               << "### Steps\n\n"
               << "- drain the old nodes with `kubectl drain`\n"
               << "- watch the **latency** panel for ten minutes\n"
               << "- keep the old release for a day\n"
               << "1. tag the release\n"
               << "2. roll it out to one zone\n"
               << "3. then to the rest\n\n"
               << "```bash\n"
               << "kubectl rollout status deploy/service-" << section << "\n"
               << "kubectl get pods -l app=service-" << section << " -o wide\n"
               << "curl -fsS https://service-" << section << ".internal/health\n"
               << "```\n\n";
        if (section % 5 == 4)
            stream << "---\n\n";
    }
    return out;
}

} // namespace brevanto::bench
