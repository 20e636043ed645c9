#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zorvu {

// The signed-in user as the login and renewal replies describe them. Fields the reply
// leaves out or sends as null keep their empty values; a field of the wrong kind, or an
// "expire"/"refreshExpire" that is not an integer, makes the reply unusable.
struct TokenMapModel {
    qint64 memberId = 0;
    QString uuid;
    QString token;   // "" when the reply had none
    QString name;
    QString avatar;
    qint64 level = 0;

    static std::optional<TokenMapModel> fromJson(const QJsonObject& json, QString* error = nullptr);
};

} // namespace zorvu
