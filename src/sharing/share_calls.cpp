/*
 * Implements the service calls of three share families as thin wrappers: each builds a list of
 * form fields, with numbers turned to text, and posts it to one path through the shared API
 * client, passing context and done on unchanged. Helpers build the id-only form, the id-plus-type
 * form for likes, and two list forms that differ in page size (10 or 30), in the extra "no1" field
 * and in whether a category is sent. decodeKeyList stands apart: it reads a record field that
 * holds a JSON array of strings as text.
 */
#include "sharing/share_calls.h"

#include "core/log/log.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace zorvu {

namespace {

using Fields = QList<QPair<QString, QString>>;

// Numbers travel as decimal text, e.g. 42 becomes "42".
QString text(qint64 n) { return QString::number(n); }

// Every call ends here; the fields are handed over in the order they are listed.
void postForm(const QString& path, const Fields& fields, QObject* context, HttpCallback done)
{
    getApiDio().post(path, RequestBody::form(fields), context, std::move(done));
}

// idField names the id's form key, since the families differ: "share_id" for configuration shares
// and macros, "share2_id" for add-on shares.
void postId(const QString& path, const char* idField, qint64 id, QObject* context, HttpCallback done)
{
    postForm(path, {{QLatin1String(idField), text(id)}}, context, std::move(done));
}

// The type field always follows the id field.
void postLove(const QString& path, const char* idField, qint64 id, int type, QObject* context, HttpCallback done)
{
    postForm(path, {{QLatin1String(idField), text(id)}, {QStringLiteral("type"), text(type)}}, context, std::move(done));
}

// List form of the share2 and macro pages: ten rows a page, and the category is always sent, 0
// included.
Fields listFields(int clientVersionId, int my, qint64 categoryId, const QString& ss, int orderBy, int pageNum)
{
    return {
        {QStringLiteral("client_version_id"), text(clientVersionId)},
        {QStringLiteral("my"), text(my)},
        {QStringLiteral("category_id"), text(categoryId)},
        {QStringLiteral("ss"), ss},
        {QStringLiteral("orderBy"), text(orderBy)},
        {QStringLiteral("page_num"), text(pageNum)},
        {QStringLiteral("page_size"), QStringLiteral("10")},
    };
}

// List form of the configuration share pages: a constant "no1" of 1 comes first, no category is
// sent, and a page holds thirty rows.
Fields configurationListFields(int clientVersionId, int my, const QString& ss, int orderBy, int pageNum)
{
    return {
        {QStringLiteral("no1"), QStringLiteral("1")},
        {QStringLiteral("client_version_id"), text(clientVersionId)},
        {QStringLiteral("my"), text(my)},
        {QStringLiteral("ss"), ss},
        {QStringLiteral("orderBy"), text(orderBy)},
        {QStringLiteral("page_num"), text(pageNum)},
        {QStringLiteral("page_size"), QStringLiteral("30")},
    };
}

} // namespace

// Example: the text ["a","b"] gives the list a, b with ok true. A real JSON array (not text), a
// missing key, a text holding an object, or ["a",1] each give an empty list with ok false.
QStringList decodeKeyList(const QJsonObject& record, const QString& key, bool* ok)
{
    const QJsonValue value = record.value(key);
    QJsonParseError error{};
    // A non-string value is not parsed at all, and error keeps its value-initialised NoError,
    // which is why readable tests isString on its own.
    const QJsonDocument doc = value.isString() ? QJsonDocument::fromJson(value.toString().toUtf8(), &error)
                                               : QJsonDocument();
    QStringList keys;
    bool readable = value.isString() && error.error == QJsonParseError::NoError && doc.isArray();
    // A single non-string element makes the whole list unreadable; the keys gathered before it are
    // discarded by the empty return below.
    if (readable) {
        for (const QJsonValue& item : doc.array()) {
            if (!item.isString()) {
                readable = false;
                break;
            }
            keys << item.toString();
        }
    }
    // ok is written on both the readable and unreadable paths, and a null pointer is accepted.
    if (ok)
        *ok = readable;
    if (!readable) {
        ddErr(QStringLiteral("share record"), QStringLiteral("\"%1\" is not a JSON text of storage keys").arg(key));
        return {};
    }
    return keys;
}

namespace share {

// page and pageMy differ only in their path and in "my": 2 here, 1 in pageMy.
void page(int clientVersionId, const QString& ss, int orderBy, int pageNum, QObject* context, HttpCallback done)
{
    postForm(QStringLiteral("api/share/page"), configurationListFields(clientVersionId, 2, ss, orderBy, pageNum),
             context, std::move(done));
}

void pageMy(int clientVersionId, const QString& ss, int orderBy, int pageNum, QObject* context, HttpCallback done)
{
    postForm(QStringLiteral("api/share/page_my"), configurationListFields(clientVersionId, 1, ss, orderBy, pageNum),
             context, std::move(done));
}

void info(qint64 shareId, QObject* context, HttpCallback done)
{
    postId(QStringLiteral("api/share/info"), "share_id", shareId, context, std::move(done));
}

void loveCheck(qint64 shareId, QObject* context, HttpCallback done)
{
    postId(QStringLiteral("api/share/love_check"), "share_id", shareId, context, std::move(done));
}

void love(qint64 shareId, int type, QObject* context, HttpCallback done)
{
    postLove(QStringLiteral("api/share/love"), "share_id", shareId, type, context, std::move(done));
}

void remove(qint64 shareId, QObject* context, HttpCallback done)
{
    postId(QStringLiteral("api/share/delete"), "share_id", shareId, context, std::move(done));
}

void addDownloadNum(qint64 shareId, QObject* context, HttpCallback done)
{
    postId(QStringLiteral("api/share/add_download_num"), "share_id", shareId, context, std::move(done));
}

} // namespace share

namespace share2 {

// The same list form serves macro::page; only the path differs.
void page(int clientVersionId, int my, qint64 categoryId, const QString& ss, int orderBy, int pageNum,
          QObject* context, HttpCallback done)
{
    postForm(QStringLiteral("api/share2/page"), listFields(clientVersionId, my, categoryId, ss, orderBy, pageNum),
             context, std::move(done));
}

void loveCheck(qint64 share2Id, QObject* context, HttpCallback done)
{
    postId(QStringLiteral("api/share2/love_check"), "share2_id", share2Id, context, std::move(done));
}

void love(qint64 share2Id, int type, QObject* context, HttpCallback done)
{
    postLove(QStringLiteral("api/share2/love"), "share2_id", share2Id, type, context, std::move(done));
}

void remove(qint64 share2Id, QObject* context, HttpCallback done)
{
    postId(QStringLiteral("api/share2/delete"), "share2_id", share2Id, context, std::move(done));
}

void addDownloadNum(qint64 share2Id, QObject* context, HttpCallback done)
{
    postId(QStringLiteral("api/share2/add_download_num"), "share2_id", share2Id, context, std::move(done));
}

} // namespace share2

namespace macro {

void page(int clientVersionId, int my, qint64 categoryId, const QString& ss, int orderBy, int pageNum,
          QObject* context, HttpCallback done)
{
    postForm(QStringLiteral("api/macro/page"), listFields(clientVersionId, my, categoryId, ss, orderBy, pageNum),
             context, std::move(done));
}

// A macro's id goes under "share_id", so the generic postId is reused with that key.
void info(qint64 macroId, QObject* context, HttpCallback done)
{
    postId(QStringLiteral("api/macro/info"), "share_id", macroId, context, std::move(done));
}

void loveCheck(qint64 macroId, QObject* context, HttpCallback done)
{
    postId(QStringLiteral("api/macro/love_check"), "share_id", macroId, context, std::move(done));
}

void love(qint64 macroId, int type, QObject* context, HttpCallback done)
{
    postLove(QStringLiteral("api/macro/love"), "share_id", macroId, type, context, std::move(done));
}

void remove(qint64 macroId, QObject* context, HttpCallback done)
{
    postId(QStringLiteral("api/macro/delete"), "share_id", macroId, context, std::move(done));
}

} // namespace macro

} // namespace zorvu
