#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace zorvu {

class OrderedJsonArray;

// A JSON object written with its keys in insertion order. QJsonObject sorts its keys, but
// some service bodies are compared as written, so their keys go out in the order given.
// Compact output, escaped as QJsonDocument escapes.
class OrderedJsonObject {
public:
    OrderedJsonObject& insert(const QString& key, const QJsonValue& value);
    OrderedJsonObject& insert(const QString& key, const OrderedJsonObject& object);
    OrderedJsonObject& insert(const QString& key, const OrderedJsonArray& array);

    QByteArray toJson() const { return '{' + m_members + '}'; }

private:
    void addKey(const QString& key);
    QByteArray m_members;
};

class OrderedJsonArray {
public:
    OrderedJsonArray& append(const QJsonValue& value);
    OrderedJsonArray& append(const OrderedJsonObject& object);
    OrderedJsonArray& append(const OrderedJsonArray& array);

    bool isEmpty() const { return m_items.isEmpty(); }
    QByteArray toJson() const { return '[' + m_items + ']'; }

private:
    void separate();
    QByteArray m_items;
};

// One JSON value in compact form ("null" for an undefined value).
QByteArray jsonValueText(const QJsonValue& value);

} // namespace zorvu
