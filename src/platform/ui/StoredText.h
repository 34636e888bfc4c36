#pragma once

#include <QLineEdit>
#include <QString>

namespace brevanto {

// Puts a text the service keeps (a record's name, a secret's key, a server's address) into a
// form's field, to be read and edited there. Set as Qt sets it, the cursor stands at the text's
// end, and a text longer than the field shows only that end ("…_IN_FRANKFURT_REGION" for
// "DEPLOY_KEY_FOR_THE_STAGING_CLUSTER_IN_FRANKFURT_REGION"), the part that tells least; the field
// shows its start, as the record's page and list do. A field that takes the keyboard as its
// form opens (a record's name) is set as Qt sets it: the person types on at the text's end.
inline void showStoredText(QLineEdit *field, const QString &text)
{
    field->setText(text);
    field->setCursorPosition(0);
}

} // namespace brevanto
