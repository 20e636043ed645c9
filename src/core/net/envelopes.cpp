/*
 * Turns an HTTP result into one of the envelope models. readReply rejects a transport failure,
 * parseJsonObject requires a JSON object, and each model's fromJson checks code and msg through
 * envelope::readHead before checking what kind of value the content is. Each failure reports its
 * reason through the optional error pointer, and readReply logs replies that cannot be read.
 * Reading the head also raises the user notice for high codes, before the content is looked at.
 */
#include "core/net/envelopes.h"

#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/http.h"
#include "core/text/text_helpers.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <limits>

namespace zorvu {

namespace {

bool fail(QString* error, const QString& why)
{
    // error may be null, in which case the reason is dropped. The function always returns false,
    // so callers can write return fail(...).
    if (error)
        *error = why;
    return false;
}

// Absent and null content read alike.
bool absent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// JSON has one number kind; a code is a number without a fraction in int range.
bool readInt(const QJsonValue& value, int* out)
{
    const std::optional<qint64> number = jsonInteger(value);
    // A whole number outside int is refused here; for example, 2147483648 passes jsonInteger but
    // fails the upper bound.
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return false;
    *out = static_cast<int>(*number);
    return true;
}

} // namespace

std::optional<QJsonObject> parseJsonObject(const QByteArray& body, QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(error, QStringLiteral("the reply is not JSON: ") + parseError.errorString());
        return std::nullopt;
    }
    // Valid JSON of another kind, such as an array or a bare number, is refused here.
    if (!doc.isObject()) {
        fail(error, QStringLiteral("the reply is not a JSON object"));
        return std::nullopt;
    }
    return doc.object();
}

bool envelope::readHead(const QJsonObject& json, int* code, QString* msg, QString* error)
{
    // code and msg are both required; a reply that lacks either one fails as a whole.
    if (!readInt(json.value(QStringLiteral("code")), code))
        return fail(error, QStringLiteral("code is not an integer"));
    const QJsonValue msgValue = json.value(QStringLiteral("msg"));
    if (!msgValue.isString())
        return fail(error, QStringLiteral("msg is missing or not a text"));
    *msg = msgValue.toString();
    // Only codes of 999 and above raise the notice: 1001 does, while 404 and 500 do not. The
    // notice is raised before the content is checked, so it appears even when the content is
    // refused afterwards.
    if (*code != 200 && *code > 998)
        errAlert().add(QStringLiteral("操作失败:") + *msg);
    return true;
}

namespace {

template <typename Model>
std::optional<Model> readReply(const HttpResult& result, QString* error)
{
    // The reason is the localized description of the transport failure; nothing is logged here for
    // that case.
    if (!result.ok()) {
        fail(error, result.description());
        return std::nullopt;
    }
    QString why;
    const auto json = parseJsonObject(result.body, &why);
    // Model::fromJson runs only on a parsed object, and the reason from either step ends up in
    // why.
    auto model = json ? Model::fromJson(*json, &why) : std::nullopt;
    if (!model) {
        ddErr(QString(), why);
        fail(error, why);
    }
    return model;
}

} // namespace

std::optional<HttpMapModel> readMapReply(const HttpResult& result, QString* error)
{
    return readReply<HttpMapModel>(result, error);
}

std::optional<HttpListModel> readListReply(const HttpResult& result, QString* error)
{
    return readReply<HttpListModel>(result, error);
}

std::optional<HttpStringModel> readStringReply(const HttpResult& result, QString* error)
{
    return readReply<HttpStringModel>(result, error);
}

std::optional<HttpMapModel> HttpMapModel::fromJson(const QJsonObject& json, QString* error)
{
    HttpMapModel model;
    if (!envelope::readHead(json, &model.code, &model.msg, error))
        return std::nullopt;
    const QJsonValue content = json.value(QStringLiteral("content"));
    // Absent or null content is accepted and becomes an empty object through toObject. Content of
    // another kind, such as the number 5, fails.
    if (!content.isObject() && !absent(content)) {
        fail(error, QStringLiteral("content is not an object"));
        return std::nullopt;
    }
    model.content = content.toObject();
    return model;
}

std::optional<HttpListModel> HttpListModel::fromJson(const QJsonObject& json, QString* error)
{
    HttpListModel model;
    QString msg;
    // msg is checked but not kept in this model.
    if (!envelope::readHead(json, &model.code, &msg, error))
        return std::nullopt;
    const QJsonValue content = json.value(QStringLiteral("content"));
    if (!content.isArray() && !absent(content)) {
        fail(error, QStringLiteral("content is not a list"));
        return std::nullopt;
    }
    model.content = content.toArray();
    return model;
}

std::optional<HttpStringModel> HttpStringModel::fromJson(const QJsonObject& json, QString* error)
{
    HttpStringModel model;
    if (!envelope::readHead(json, &model.code, &model.msg, error))
        return std::nullopt;
    const QJsonValue content = json.value(QStringLiteral("content"));
    // The content's kind is checked but the text is not stored; this model holds only code and
    // msg.
    if (!content.isString() && !absent(content)) {
        fail(error, QStringLiteral("content is not a text"));
        return std::nullopt;
    }
    return model;
}

} // namespace zorvu
