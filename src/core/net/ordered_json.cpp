/*
 * Builds compact JSON text by appending each written member to a byte buffer, so keys and items
 * come out in the order they were added. Each insert or append first writes a comma when the
 * buffer already holds something, then the key and value. Nested ordered objects and arrays go in
 * through their own toJson, and plain values are written by QJsonDocument, so escaping follows Qt.
 */
#include "core/net/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zorvu {

QByteArray jsonValueText(const QJsonValue& value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isUndefined())
        return "null";
    // A scalar is written by Qt only inside a container: take it back out of "[...]".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Example: the number 5 comes back as "[5]" and mid(1, size - 2) keeps "5"; a string keeps its
    // quotes and escapes.
    return wrapped.mid(1, wrapped.size() - 2);
}

void OrderedJsonObject::addKey(const QString& key)
{
    if (!m_members.isEmpty())
        m_members += ',';
    // The key goes through the same writer, so it is quoted and escaped as a JSON string: key id
    // gives "id":.
    m_members += jsonValueText(key) + ':';
}

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, const QJsonValue& value)
{
    addKey(key);
    m_members += jsonValueText(value);
    return *this;
}

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, const OrderedJsonObject& object)
{
    addKey(key);
    m_members += object.toJson();
    return *this;
}

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, const OrderedJsonArray& array)
{
    addKey(key);
    m_members += array.toJson();
    return *this;
}

void OrderedJsonArray::separate()
{
    if (!m_items.isEmpty())
        m_items += ',';
}

OrderedJsonArray& OrderedJsonArray::append(const QJsonValue& value)
{
    separate();
    m_items += jsonValueText(value);
    return *this;
}

OrderedJsonArray& OrderedJsonArray::append(const OrderedJsonObject& object)
{
    separate();
    m_items += object.toJson();
    return *this;
}

OrderedJsonArray& OrderedJsonArray::append(const OrderedJsonArray& array)
{
    separate();
    m_items += array.toJson();
    return *this;
}

} // namespace zorvu
