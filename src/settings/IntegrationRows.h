#pragma once

#include <QWidget>

class QLabel;

namespace brevanto {

class IconView;

// A card's line of text: the kit's plain text (a name from the service never turns into markup) in
// the given font and colour.
QLabel *integrationLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);

// The small pieces the integration cards share: numbered steps, bot commands with their list,
// and the red and green message lines. None keeps state; each shows what it is given.

// "1." in a fixed column, then the instruction, wrapping beside the number.
class StepRow : public QWidget {
    Q_OBJECT
public:
    StepRow(int number, const QString &text, QWidget *parent = nullptr);
};

// "/run — Run a task".
class CommandRow : public QWidget {
    Q_OBJECT
public:
    CommandRow(const QString &command, const QString &description, QWidget *parent = nullptr);
};

// The bot's commands, the same in every chat card.
class IntegrationCommandList : public QWidget {
    Q_OBJECT
public:
    explicit IntegrationCommandList(QWidget *parent = nullptr);
    // (command, description) in the order shown.
    static QList<std::pair<QString, QString>> commands();
};

class IntegrationMessageLine : public QWidget {
    Q_OBJECT
public:
    enum class Kind { error, success };
    IntegrationMessageLine(Kind kind, QWidget *parent = nullptr);
    void setMessage(const std::optional<QString> &message);
    QString text() const;

private:
    QLabel *m_text;
};

} // namespace brevanto
