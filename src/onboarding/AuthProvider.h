#pragma once

#include <QList>
#include <QString>

namespace brevanto {

// The accounts a person can sign in with besides e-mail, in the order the buttons show them.
enum class AuthProvider { google, microsoft, apple };

inline const QList<AuthProvider> &allAuthProviders()
{
    static const QList<AuthProvider> providers{AuthProvider::google, AuthProvider::microsoft, AuthProvider::apple};
    return providers;
}

// The button title, from the string catalog.
QString authProviderTitle(AuthProvider provider);

} // namespace brevanto
