/*
 * Reads, normalises and writes rich-text documents held as lists of insert operations. parseDelta
 * checks the JSON and then each element through readOperation, rejecting the whole document at the
 * first bad element. normaliseDelta rewrites text and merges neighbouring runs through joinRuns.
 * deltaToJson writes the compact form by hand with a fixed key order. The image helpers read or
 * rewrite only image embeds whose value is text.
 */
#include "core/text/delta.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace zorvu {

namespace {

const QLatin1String kInsert("insert");
const QLatin1String kAttributes("attributes");
const QLatin1String kImage("image");

// Fills error only when the caller passed one, and always returns false so callers can return the
// call directly.
bool deltaFail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool readOperation(const QJsonValue& element, DeltaOp& op, QString* error)
{
    if (!element.isObject())
        return deltaFail(error, QStringLiteral("操作不是对象"));
    const QJsonObject object = element.toObject();
    // A document is a list of inserts only: retain and delete belong to changes.
    if (!object.contains(kInsert) || object.contains(QLatin1String("retain")) || object.contains(QLatin1String("delete")))
        return deltaFail(error, QStringLiteral("操作不是insert"));
    const QJsonValue insert = object.value(kInsert);
    // {"image":"k"} passes; {"image":"k","w":1}, {} and numbers are rejected.
    if (!insert.isString() && !(insert.isObject() && insert.toObject().size() == 1))
        return deltaFail(error, QStringLiteral("insert既不是文本也不是嵌入对象"));
    if (object.contains(kAttributes) && !object.value(kAttributes).isObject())
        return deltaFail(error, QStringLiteral("attributes不是对象"));
    op.insert = insert;
    // A missing attributes key yields an empty object, the form that means no attributes.
    op.attributes = object.value(kAttributes).toObject();
    return true;
}

// Text inserts with equal attributes next to each other become one.
Delta joinRuns(const Delta& delta)
{
    Delta joined;
    for (const DeltaOp& op : delta) {
        // Attributes must be exactly equal. "a" and "b", both {"bold":true}, become "ab", but an
        // embed between them keeps them apart, since embeds never join.
        if (op.isText() && !joined.isEmpty() && joined.last().isText()
            && joined.last().attributes == op.attributes) {
            joined.last().insert = joined.last().text() + op.text();
            continue;
        }
        joined.append(op);
    }
    return joined;
}

QString valueJson(const QJsonValue& value)
{
    // QJsonDocument writes only arrays and objects: wrap the value and take it out again.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Compact output has no whitespace, so the wrapper is exactly one leading "[" and one trailing
    // "]". The string a becomes ["a"] and then "a" with its quotes.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

QString DeltaOp::embedKind() const
{
    return insert.isObject() ? insert.toObject().begin().key() : QString();
}

QJsonValue DeltaOp::embedValue() const
{
    return insert.isObject() ? insert.toObject().begin().value() : QJsonValue();
}

std::optional<Delta> parseDelta(const QString& json, QString* error, bool allowEmpty)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        deltaFail(error, parseError.errorString());
        return std::nullopt;
    }
    if (!document.isArray()) {
        deltaFail(error, QStringLiteral("文档不是操作列表"));
        return std::nullopt;
    }
    const QJsonArray array = document.array();
    // Empty input text fails earlier, as a parse error, since it is not JSON at all.
    if (array.isEmpty() && !allowEmpty) {
        deltaFail(error, QStringLiteral("操作列表为空"));
        return std::nullopt;
    }
    Delta delta;
    delta.reserve(array.size());
    for (const QJsonValue& element : array) {
        DeltaOp op;
        // readOperation has already written the reason.
        if (!readOperation(element, op, error))
            return std::nullopt;
        delta.append(op);
    }
    return delta;
}

Delta normaliseDelta(const Delta& delta)
{
    Delta cleaned;
    // Joining first lets a "\r" ending one run and a "\n" starting the next, with equal
    // attributes, form "\r\n" before the replace.
    for (DeltaOp op : joinRuns(delta)) {
        if (op.isText()) {
            QString text = op.text();
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            if (text.isEmpty())
                continue;
            op.insert = text;
        }
        cleaned.append(op);
    }
    // Dropping empty inserts can bring equal runs together again: "a", "", "b" become "ab" only in
    // this second join.
    Delta result = joinRuns(cleaned);
    // The added "\n" has no attributes: it joins a final plain run ("x" becomes "x\n") but stays a
    // separate operation after formatted text or an embed. An empty document becomes a single
    // "\n".
    if (result.isEmpty() || !result.last().isText() || !result.last().text().endsWith(QLatin1Char('\n')))
        result = joinRuns(result << DeltaOp{QStringLiteral("\n"), {}});
    return result;
}

QString deltaToJson(const Delta& delta)
{
    QString json = QStringLiteral("[");
    for (qsizetype i = 0; i < delta.size(); ++i) {
        const DeltaOp& op = delta.at(i);
        if (i > 0)
            json += QLatin1Char(',');
        // Written by hand because QJsonObject keeps its keys sorted, which would put "attributes"
        // before "insert".
        json += QStringLiteral("{\"insert\":") + valueJson(op.insert);
        if (!op.attributes.isEmpty())
            json += QStringLiteral(",\"attributes\":") + valueJson(op.attributes);
        json += QLatin1Char('}');
    }
    return json + QLatin1Char(']');
}

void mapDeltaImages(Delta& delta, const std::function<QString(const QString& value)>& map)
{
    for (DeltaOp& op : delta) {
        // Embeds of other kinds, and image embeds whose value is not text, are left unchanged.
        if (op.embedKind() == kImage && op.embedValue().isString())
            op.insert = QJsonObject{{kImage, map(op.embedValue().toString())}};
    }
}

QStringList deltaImages(const Delta& delta)
{
    QStringList images;
    for (const DeltaOp& op : delta) {
        if (op.embedKind() == kImage && op.embedValue().isString())
            images.append(op.embedValue().toString());
    }
    return images;
}

} // namespace zorvu
