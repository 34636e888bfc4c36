#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace brevanto {

// How an entry of an environment's workspace is shown: by its type for folders, else by the
// extension of its name.
class FileKind {
public:
    enum Value {
        directory,
        python,
        javascript,
        json,
        text,
        markdown,
        image,
        pdf,
        swift,
        html,
        css,
        yaml,
        shell,
        other,
    };

    constexpr FileKind(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // The symbol name of the kind's icon.
    QString iconName() const;
    // The tint of the kind's icon.
    QColor color() const;

    // Every kind, in order.
    static const QList<FileKind> &allCases();

    // A "directory" type (exactly) wins over the name; otherwise the lower-cased extension of
    // the last path component decides, and anything unknown is `other`.
    static FileKind classify(const QString &type, const QString &path);
    // The extension of the last component of `path`, by the one rule of FileNames.h.
    static QString pathExtension(const QString &path);

private:
    Value m_value;
};

} // namespace brevanto
