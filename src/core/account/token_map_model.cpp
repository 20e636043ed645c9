#include "core/account/token_map_model.h"

#include <QJsonValue>
#include <cmath>

namespace zorvu {

namespace {

bool isInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0;
}

bool absent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

std::optional<TokenMapModel> TokenMapModel::fromJson(const QJsonObject& json, QString* error)
{
    auto fail = [error](const QString& key, const char* kind) {
        if (error)
            *error = key + QStringLiteral(" is not ") + QLatin1String(kind);
        return std::nullopt;
    };
    TokenMapModel model;
    struct IntField { const char* key; qint64* out; bool required; };
    for (const IntField& f : {IntField{"member_id", &model.memberId, false}, IntField{"level", &model.level, false},
                              IntField{"expire", nullptr, true}, IntField{"refreshExpire", nullptr, true}}) {
        const QString key = QLatin1String(f.key);
        const QJsonValue value = json.value(key);
        if (absent(value) && !f.required)
            continue;
        if (!isInteger(value))
            return fail(key, "an integer");
        if (f.out)
            *f.out = static_cast<qint64>(value.toDouble());
    }
    struct TextField { const char* key; QString* out; };
    for (const TextField& f : {TextField{"uuid", &model.uuid}, TextField{"token", &model.token},
                               TextField{"name", &model.name}, TextField{"avatar", &model.avatar}}) {
        const QString key = QLatin1String(f.key);
        const QJsonValue value = json.value(key);
        if (absent(value))
            continue;
        if (!value.isString())
            return fail(key, "a text");
        *f.out = value.toString();
    }
    return model;
}

} // namespace zorvu
