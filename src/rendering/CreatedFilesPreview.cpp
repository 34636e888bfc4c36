#include "CreatedFilesPreview.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/IconView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brevanto {

namespace {
QString fileName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.sliced(slash + 1);
}
} // namespace

CreatedFilesPreview::CreatedFilesPreview(const QList<CreatedFile> &files, const std::optional<QString> &environmentId,
                                         QWidget *parent)
    : QWidget(parent)
    , m_files(files)
    , m_environmentId(environmentId)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const CreatedFile &file : files) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(iconImage(QStringLiteral("doc"), 13, this));
        auto *name = new QLabel(fileName(file.path), this);
        name->setTextFormat(Qt::PlainText);
        name->setFont(Fonts::system(13));
        name->setProperty("textRole", QStringLiteral("secondary"));
        row->addWidget(name);
        row->addStretch(1);
        column->addLayout(row);
    }
}

QStringList CreatedFilesPreview::shownNames() const
{
    QStringList out;
    for (const CreatedFile &file : m_files)
        out.append(fileName(file.path));
    return out;
}

} // namespace brevanto
