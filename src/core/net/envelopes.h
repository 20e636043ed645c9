#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace zorvu {

struct HttpResult;

// Every service reply is one JSON object: code, msg and content. The readers below share
// one rule: a code other than 200 above 998 raises "操作失败:" followed by msg before the
// rest is read. A reply of the wrong shape gives nullopt and, when asked, the reason;
// the caller logs it and treats the call as failed.

// The body of a reply as a JSON object; nullopt when it is not one.
std::optional<QJsonObject> parseJsonObject(const QByteArray& body, QString* error = nullptr);

struct HttpMapModel {
    int code = 0;
    QString msg;
    QJsonObject content;   // empty when absent or null

    static std::optional<HttpMapModel> fromJson(const QJsonObject& json, QString* error = nullptr);
};


struct HttpListModel {
    int code = 0;
    QJsonArray content;    // empty when absent or null

    static std::optional<HttpListModel> fromJson(const QJsonObject& json, QString* error = nullptr);
};

struct HttpStringModel {
    int code = 0;
    QString msg;

    static std::optional<HttpStringModel> fromJson(const QJsonObject& json, QString* error = nullptr);
};

// The envelope of an API reply read as one of the models above. nullopt after a transport
// failure (the API client has shown and logged it; result.ok() tells it apart) and for a
// reply that cannot be read, which is logged here; `error` gets the reason of either.
std::optional<HttpMapModel> readMapReply(const HttpResult& result, QString* error = nullptr);
std::optional<HttpListModel> readListReply(const HttpResult& result, QString* error = nullptr);
std::optional<HttpStringModel> readStringReply(const HttpResult& result, QString* error = nullptr);

namespace envelope {
// The shared part: code and msg checked, the notice raised. False when they are unusable.
bool readHead(const QJsonObject& json, int* code, QString* msg, QString* error);
} // namespace envelope

// An envelope whose content the caller converts. The conversion runs only for code 200.
// It answers false when the content cannot be read, which fails the reading; a content
// that converts to nothing (null content, a call without a result) leaves `data` empty
// and the reading succeeds.
template <typename T>
struct ApiResponse {
    int code = 0;
    std::optional<T> data;   // empty for any code but 200, and where the conversion gave none

    using Conversion = std::function<bool(const QJsonValue& content, std::optional<T>& data)>;

    static std::optional<ApiResponse> fromJson(const QJsonObject& json, const Conversion& convert,
                                               QString* error = nullptr)
    {
        ApiResponse response;
        QString msg;
        if (!envelope::readHead(json, &response.code, &msg, error))
            return std::nullopt;
        if (response.code != 200)
            return response;
        const QJsonValue content = json.value(QStringLiteral("content"));
        if (!convert(content.isUndefined() ? QJsonValue(QJsonValue::Null) : content, response.data)) {
            if (error)
                *error = QStringLiteral("content cannot be read");
            return std::nullopt;
        }
        return response;
    }
};

} // namespace zorvu
