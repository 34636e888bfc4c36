/*
 * Supplies the building blocks of a settings form: a centred column, then labelled fields, an
 * error line and a main button appended to it in call order. centredColumn comes first, since the
 * other functions take its column and make their widgets children of the widget that owns it.
 */
#include "SettingsForm.h"

#include "platform/ui/AppTheme.h"
#include "platform/ui/CapsuleButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/TextButton.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace brevanto::settingsForm {

QBoxLayout *centredColumn(QWidget *screen, int top)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto *holder = new QWidget(screen);
    // The margins lie inside this limit, so a field is at most 1000 - 16 - 16 = 968 pixels wide.
    holder->setMaximumWidth(1000);
    row->addWidget(holder, 1);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(16, top, 16, 24);
    column->setSpacing(24);
    // A screen that already has a box layout gets the form after its present content; one without
    // a layout is given a vertical one.
    if (auto *outer = qobject_cast<QBoxLayout *>(screen->layout()))
        outer->addLayout(row);
    else
        (new QVBoxLayout(screen))->addLayout(row);
    return column;
}

QLineEdit *addField(QBoxLayout *column, const QString &label, const QString &placeholder, bool secret)
{
    // The column must already belong to a widget, which then owns the label and the field.
    QWidget *owner = column->parentWidget();
    auto *block = new QVBoxLayout;
    block->setSpacing(8);
    auto *title = new QLabel(label, owner);
    title->setFont(Fonts::system(14, QFont::Medium));
    title->setProperty("textRole", QStringLiteral("secondary"));
    block->addWidget(title);
    auto *field = new QLineEdit(owner);
    field->setPlaceholderText(placeholder);
    field->setFont(Fonts::system(16));
    field->setAccessibleName(label);
    // The application's card field, which shows the keyboard with the accent border.
    field->setProperty("fieldStyle", QStringLiteral("card"));
    if (secret)
        field->setEchoMode(QLineEdit::Password);
    // With a buddy set, an "&" in the label marks a shortcut key that moves the keyboard to the
    // field.
    title->setBuddy(field);
    block->addWidget(field);
    column->addLayout(block);
    return field;
}

QLabel *addErrorLine(QBoxLayout *column)
{
    auto *label = new QLabel(column->parentWidget());
    label->setFont(Fonts::system(14));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    setTextColor(label, SystemColors::red());
    // Hidden until the caller sets a text and shows it; until then it takes no room in the column.
    label->hide();
    column->addWidget(label);
    return label;
}

CapsuleButton *addPrimaryButton(QBoxLayout *column, const QString &title)
{
    auto *button = new CapsuleButton(title, CapsuleButton::Style::Primary, column->parentWidget());
    button->setShape(CapsuleButton::Shape::Rounded, 12);
    button->setFont(Fonts::system(16, QFont::DemiBold));
    button->setVerticalPadding(14);
    button->setDisabledFillOpacity(0.5);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(button);
    return button;
}

} // namespace brevanto::settingsForm
