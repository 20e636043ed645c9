#include "core/text/text_helpers.h"

#include "core/text/delta.h"

#include "core/log/log.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTextBoundaryFinder>
#include <QVariant>

#include <cmath>

namespace zorvu {

int graphemeCount(const QString& text)
{
    // Qt 6.4 pairs the regional indicators after a joined emoji sequence wrongly, splitting
    // flags apart. Clusters made of indicators alone are therefore counted as runs: every
    // two indicators of a run are one flag.
    const auto indicators = [](QStringView cluster) {
        int n = 0;
        for (const char32_t code : cluster.toUcs4()) {
            if (code < 0x1F1E6 || code > 0x1F1FF)
                return 0;
            ++n;
        }
        return n;
    };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    int run = 0;
    int start = 0;
    for (int end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary()) {
        const int n = indicators(QStringView(text).mid(start, end - start));
        if (n > 0) {
            run += n;
            continue;
        }
        count += (run + 1) / 2 + 1;
        run = 0;
    }
    return count + (run + 1) / 2;
}


bool isNull(const QJsonValue& value)
{
    return value.isNull() || value.isUndefined() || (value.isString() && value.toString().isEmpty());
}

bool isNull(const QVariant& value)
{
    // Qt 6 no longer treats a variant holding an empty QString as null.
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isEmpty();
    case QMetaType::QJsonValue:
        return isNull(value.toJsonValue());
    default:
        return false;
    }
}

QString getStr(const QJsonValue& value)
{
    if (isNull(value))
        return {};
    if (!value.isString()) {
        ddErr(QStringLiteral("getStr"), QStringLiteral("值不是文本: %1")
                                            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))));
        return {};
    }
    return value.toString();
}

QString getStr(const QVariant& value)
{
    if (isNull(value))
        return {};
    if (value.typeId() == QMetaType::QJsonValue)
        return getStr(value.toJsonValue());
    if (value.typeId() != QMetaType::QString) {
        ddErr(QStringLiteral("getStr"), QStringLiteral("值不是文本: %1").arg(QString::fromLatin1(value.typeName())));
        return {};
    }
    return value.toString();
}

std::optional<qint64> jsonInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

QString dateFormat(qint64 secondsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(secondsSinceEpoch * 1000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString formatDateTimeHumanized(qint64 secondsSinceEpoch)
{
    return formatDateTimeHumanized(secondsSinceEpoch, QDateTime::currentMSecsSinceEpoch());
}

QString formatDateTimeHumanized(qint64 secondsSinceEpoch, qint64 nowMsecs)
{
    // std::llround rounds halves away from zero, which the thresholds below rely on.
    const qint64 age = std::llround(static_cast<double>(nowMsecs - secondsSinceEpoch * 1000) / 1000.0);
    const auto in = [age](double unit) { return QString::number(std::llround(static_cast<double>(age) / unit)); };
    if (age < 60)
        return QString::number(age) + QStringLiteral("秒前");
    if (age < 3600)
        return in(60) + QStringLiteral("分钟前");
    if (age < 86400)
        return in(3600) + QStringLiteral("小时前");
    if (age < 8640000)
        return in(86400) + QStringLiteral("天前");
    return QDateTime::fromMSecsSinceEpoch(secondsSinceEpoch * 1000).toString(QStringLiteral("yyyy-MM-dd"));
}

namespace {

void replaceUntilGone(QString& text, const QString& from, const QString& to)
{
    while (text.contains(from))
        text.replace(from, to);
}

} // namespace

std::optional<QString> deltaJsonToString(const QString& deltaJson)
{
    QString error;
    const std::optional<Delta> delta = parseDelta(deltaJson, &error, true);
    if (!delta) {
        ddErr(QStringLiteral("deltaJsonToString"), error);
        return std::nullopt;
    }
    // Embeds add nothing to the summary.
    QString text;
    for (const DeltaOp& op : *delta)
        text += op.text();
    text.replace(QLatin1Char('\n'), QLatin1Char(','));
    text.replace(QLatin1Char('\r'), QLatin1Char(','));
    replaceUntilGone(text, QStringLiteral("  "), QStringLiteral(" "));
    replaceUntilGone(text, QStringLiteral(",,"), QStringLiteral(","));
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    if (text.startsWith(QLatin1Char(',')))
        text.remove(0, 1);
    return text;
}

QString awsKeyToFilename(const QString& key)
{
    QString name = key;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    if (name.contains(QChar(u'\0')))
        return {};
#ifdef Q_OS_WIN
    // "C:x" is relative to a drive and "a:b" names a stream: neither is one plain file.
    if (name.contains(QLatin1Char(':')))
        return {};
#endif
    return name;
}

} // namespace zorvu
