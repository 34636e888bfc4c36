#pragma once

#include "StandinRoutes.h"

namespace brevanto::standin {

// Each user's links to e-mail, Telegram and Discord. E-mail asks for the code "123456" (the
// stand-in sends no mail), Telegram accepts any code, and Discord answers with an authorisation
// page that the stand-in treats as granted when the status is read next.
class IntegrationRoutes : public StandinRoutes {
public:
    Reply webApp(const StandinRequest &request) override;
    // The links are kept with the rest of a trial's data: a linked channel stays linked.
    QString storeName() const override { return QStringLiteral("integrations"); }
    QJsonObject save(KeptParts &) const override;
    void restore(const QJsonObject &saved, KeptParts &) override;

    static constexpr const char *emailCode = "123456";

private:
    struct Links {
        QJsonObject email{{"linked", false}, {"verified", false}};
        QJsonObject telegram{{"linked", false}, {"verified", false}};
        QJsonObject discord{{"linked", false}, {"verified", false}};
        bool discordAsked = false;
    };
    PerUser<Links> m_links;
};

} // namespace brevanto::standin
