#include "core/net/envelopes.h"

#include "core/log/notices.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace zorvu {

namespace {

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// JSON has one number kind; an integer is a number without a fraction in int range.
bool readInt(const QJsonValue& value, int* out)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    *out = static_cast<int>(d);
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
    if (!doc.isObject()) {
        fail(error, QStringLiteral("the reply is not a JSON object"));
        return std::nullopt;
    }
    return doc.object();
}

bool envelope::readHead(const QJsonObject& json, int* code, QString* msg, QString* error)
{
    if (!readInt(json.value(QStringLiteral("code")), code))
        return fail(error, QStringLiteral("code is not an integer"));
    const QJsonValue msgValue = json.value(QStringLiteral("msg"));
    if (!msgValue.isString())
        return fail(error, QStringLiteral("msg is missing or not a text"));
    *msg = msgValue.toString();
    if (*code != 200 && *code > 998)
        errAlert().add(QStringLiteral("操作失败:") + *msg);
    return true;
}

std::optional<HttpMapModel> HttpMapModel::fromJson(const QJsonObject& json, QString* error)
{
    HttpMapModel model;
    if (!envelope::readHead(json, &model.code, &model.msg, error))
        return std::nullopt;
    const QJsonValue content = json.value(QStringLiteral("content"));
    if (content.isObject()) {
        model.content = content.toObject();
    } else if (!content.isUndefined() && !content.isNull()) {
        fail(error, QStringLiteral("content is not an object"));
        return std::nullopt;
    }
    return model;
}

std::optional<HttpListModel> HttpListModel::fromJson(const QJsonObject& json, QString* error)
{
    HttpListModel model;
    QString msg;
    if (!envelope::readHead(json, &model.code, &msg, error))
        return std::nullopt;
    const QJsonValue content = json.value(QStringLiteral("content"));
    if (content.isArray()) {
        model.content = content.toArray();
    } else if (!content.isUndefined() && !content.isNull()) {
        fail(error, QStringLiteral("content is not a list"));
        return std::nullopt;
    }
    return model;
}

std::optional<HttpStringModel> HttpStringModel::fromJson(const QJsonObject& json, QString* error)
{
    HttpStringModel model;
    if (!envelope::readHead(json, &model.code, &model.msg, error))
        return std::nullopt;
    const QJsonValue content = json.value(QStringLiteral("content"));
    // A null content counts as absent, as for the other readers.
    if (!content.isString() && !content.isUndefined() && !content.isNull()) {
        fail(error, QStringLiteral("content is not a text"));
        return std::nullopt;
    }
    return model;
}

} // namespace zorvu
