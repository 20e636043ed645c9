/*
 * Parses a token-and-user reply into a TokenMapModel, checking the kind of each field and putting
 * the first bad key into error.
 */
#include "core/account/token_map_model.h"

#include "core/text/text_helpers.h"

#include <QJsonValue>

namespace zorvu {

namespace {

// A key counts as absent when it is missing or JSON null.
bool isAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

std::optional<TokenMapModel> TokenMapModel::fromJson(const QJsonObject& json, QString* error)
{
    auto fail = [error](const QString& key, const char* kind) {
        // For example: "level is not an integer".
        if (error)
            *error = key + QStringLiteral(" is not ") + QLatin1String(kind);
        return std::nullopt;
    };
    TokenMapModel model;
    struct IntField { const char* key; qint64* out; bool required; };
    // expire and refreshExpire are only checked and never stored, since their out pointer is null.
    // member_id and level may be absent and then keep their defaults.
    for (const IntField& f : {IntField{"member_id", &model.memberId, false}, IntField{"level", &model.level, false},
                              IntField{"expire", nullptr, true}, IntField{"refreshExpire", nullptr, true}}) {
        const QString key = QLatin1String(f.key);
        const QJsonValue value = json.value(key);
        if (isAbsent(value) && !f.required)
            continue;
        const std::optional<qint64> number = jsonInteger(value);
        if (!number)
            return fail(key, "an integer");
        if (f.out)
            *f.out = *number;
    }
    struct TextField { const char* key; QString* out; };
    for (const TextField& f : {TextField{"uuid", &model.uuid}, TextField{"token", &model.token},
                               TextField{"name", &model.name}, TextField{"avatar", &model.avatar}}) {
        const QString key = QLatin1String(f.key);
        const QJsonValue value = json.value(key);
        // Every text field is optional: an absent one keeps its default, and a present non-string
        // one fails.
        if (isAbsent(value))
            continue;
        if (!value.isString())
            return fail(key, "a text");
        *f.out = value.toString();
    }
    return model;
}

} // namespace zorvu
