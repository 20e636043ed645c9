#pragma once

#include <QString>
#include <optional>

class QJsonValue;
class QVariant;

namespace zorvu {

// True for an absent/null value and for the empty text ("0" and 0 are not null).
bool isNull(const QJsonValue& value);
bool isNull(const QVariant& value);

// The text of an optional text field: "" when isNull(). Any other kind of value is a
// caller's mistake: it is logged and gives "".
QString getStr(const QJsonValue& value);
QString getStr(const QVariant& value);

// A JSON number without a fraction that a double holds exactly (up to 2^53 either way);
// nullopt for anything else, a hand-edited 1.5 or a text "7" included.
std::optional<qint64> jsonInteger(const QJsonValue& value);

// Service times are whole seconds since the epoch; shown in local time.
// User-perceived characters: a flag or a family of joined emoji counts as one.
int graphemeCount(const QString& text);

QString dateFormat(qint64 secondsSinceEpoch);             // "yyyy-MM-dd HH:mm:ss"

// "N秒前", "N分钟前", "N小时前", "N天前", or the local date "yyyy-MM-dd" from 100 days
// on. `nowMsecs` stands for the current time (milliseconds since the epoch).
QString formatDateTimeHumanized(qint64 secondsSinceEpoch);
QString formatDateTimeHumanized(qint64 secondsSinceEpoch, qint64 nowMsecs);

// One-line plain text of a rich-text document (a JSON list of insert operations): line
// breaks become commas, runs of blanks and of commas shrink to one, and a comma at either
// end goes. Embeds add nothing. nullopt (logged) when the text is not such a list.
std::optional<QString> deltaJsonToString(const QString& deltaJson);

// Local file name for a storage key: "/" and "\" become "_". Gives "" for a key that
// would not be one plain path segment ("", ".", ".."); callers must refuse "".
QString awsKeyToFilename(const QString& key);

} // namespace zorvu
