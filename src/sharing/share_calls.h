#pragma once

// The calls of the three share families, one function per service path (`delete` as
// remove). Every call is a POST through the API client with form fields in the service's
// order, values as text; done runs only while context lives. Callers read the reply with
// readMapReply() or readStringReply() (core/net/envelopes.h): a transport failure has then
// been shown and logged by the API client, an unreadable reply logged by the reader.
// Rows and details stay the JSON objects the service sent, read by key.
//
// api/share2/info lives in core/net/share2_info.h, as the local add-ons page asks it too.

#include "core/net/http.h"
#include "core/net/share2_info.h"

#include <QJsonObject>
#include <QStringList>

class QObject;

namespace zorvu {

// The storage keys of a record's "images" or "delta_images": the service sends a text
// holding a JSON array of texts. Anything else gives an empty list and is logged, and
// `ok` (when given) says which it was.
QStringList decodeKeyList(const QJsonObject& record, const QString& key, bool* ok = nullptr);

namespace share {

// "api/share/page": everyone's configuration shares ("no1" 1, "my" 2, 30 a page).
// `ss` "" for no search text; orderBy 1 by downloads, 3 by update; pageNum from 0.
void page(int clientVersionId, const QString& ss, int orderBy, int pageNum, QObject* context, HttpCallback done);
// "api/share/page_my": the same fields with "my" 1, the signed-in user's own shares.
void pageMy(int clientVersionId, const QString& ss, int orderBy, int pageNum, QObject* context, HttpCallback done);
// "api/share/info": the detail.
void info(qint64 shareId, QObject* context, HttpCallback done);
// "api/share/love_check": "num" in the content, above 0 when the user likes the share.
void loveCheck(qint64 shareId, QObject* context, HttpCallback done);
// "api/share/love": type 1 likes, 2 withdraws the like.
void love(qint64 shareId, int type, QObject* context, HttpCallback done);
// "api/share/delete".
void remove(qint64 shareId, QObject* context, HttpCallback done);
// "api/share/add_download_num": the reply carries nothing the caller needs.
void addDownloadNum(qint64 shareId, QObject* context, HttpCallback done);

} // namespace share

namespace share2 {

// "api/share2/page": my 1 own shares, 2 everyone's; categoryId 0 for all; 10 a page.
void page(int clientVersionId, int my, qint64 categoryId, const QString& ss, int orderBy, int pageNum,
          QObject* context, HttpCallback done);
// "api/share2/love_check", "api/share2/love", "api/share2/delete",
// "api/share2/add_download_num", all by "share2_id".
void loveCheck(qint64 share2Id, QObject* context, HttpCallback done);
void love(qint64 share2Id, int type, QObject* context, HttpCallback done);
void remove(qint64 share2Id, QObject* context, HttpCallback done);
void addDownloadNum(qint64 share2Id, QObject* context, HttpCallback done);

} // namespace share2

namespace macro {

// "api/macro/page": as share2::page (orderBy 1 by likes, 3 by update).
void page(int clientVersionId, int my, qint64 categoryId, const QString& ss, int orderBy, int pageNum,
          QObject* context, HttpCallback done);
// The macro's id travels as "share_id", like a configuration share's.
void info(qint64 macroId, QObject* context, HttpCallback done);
void loveCheck(qint64 macroId, QObject* context, HttpCallback done);
void love(qint64 macroId, int type, QObject* context, HttpCallback done);
void remove(qint64 macroId, QObject* context, HttpCallback done);

} // namespace macro

} // namespace zorvu
