#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zorvu {

// One operation of a rich-text document. Documents hold only inserts: of text, or of an
// embed, an object with exactly one key naming its kind ({"image": "..."}).
struct DeltaOp {
    QJsonValue insert;
    QJsonObject attributes;   // empty: none

    bool isText() const { return insert.isString(); }
    QString text() const { return insert.toString(); }
    // The embed's kind and value; "" and null for text.
    QString embedKind() const;
    QJsonValue embedValue() const;

    bool operator==(const DeltaOp& other) const
    {
        return insert == other.insert && attributes == other.attributes;
    }
};

using Delta = QList<DeltaOp>;

// Reads the JSON text of a document. nullopt, with the reason in `error`, for text that is
// not JSON, not a list, a list element that is not an object, an operation other than an
// insert, an insert that is neither text nor a one-key object, or attributes that are not
// an object. The empty list is rejected too unless `allowEmpty` (the editor cannot hold a
// document without its final line).
std::optional<Delta> parseDelta(const QString& json, QString* error = nullptr, bool allowEmpty = false);

// The one form a document is compared and stored in: "\r\n" read as "\n", empty text
// inserts dropped, neighbouring text inserts with equal attributes joined, and a final
// "\n" added when the document does not end with one.
Delta normaliseDelta(const Delta& delta);

// Compact JSON text, each operation written as "insert" and then "attributes".
QString deltaToJson(const Delta& delta);

// Replaces the value of every image embed whose value is a text by `map` of it. The sharing
// dialogs swap storage keys and local paths this way, so a key never matches inside some
// other text of the document.
void mapDeltaImages(Delta& delta, const std::function<QString(const QString& value)>& map);

// The values of the image embeds that are texts, in document order.
QStringList deltaImages(const Delta& delta);

} // namespace zorvu
