/*
 * Builds the day's signature for a started proxy: ten uniformly drawn characters, the separator
 * set by the build, then a base64url SHA-256 over the random part, the fixed text set by the build
 * and the date. The random part stays readable at the front, so the checker can rebuild the hash
 * from it and the two build values.
 */
#include "core/process/tool_sign.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

// Shared with the proxy programs: the values live in cmake/BuildSettings.cmake only.
#if !defined(ZORVU_TOOL_SIGN_SEPARATOR) || !defined(ZORVU_TOOL_SIGN_FIXED_TEXT)
#error "tool signature keys missing: cmake/BuildSettings.cmake sets them"
#endif

namespace zorvu {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kAlphabetSize = 62;
constexpr int kRandomLength = 10;
// 248 = 4 * 62: bytes from 248 up would favour the first characters.
constexpr quint32 kLargestFairByte = 247;

static_assert(sizeof(ZORVU_TOOL_SIGN_SEPARATOR) - 1 == 24, "the separator has 24 characters");
static_assert(sizeof(ZORVU_TOOL_SIGN_FIXED_TEXT) - 1 == 52, "the fixed text has 52 characters");

} // namespace

QString toolSignSeparator()
{
    return QStringLiteral(ZORVU_TOOL_SIGN_SEPARATOR);
}

QString toolSignFixedText()
{
    return QStringLiteral(ZORVU_TOOL_SIGN_FIXED_TEXT);
}

QString generateRandomString()
{
    QString text;
    text.reserve(kRandomLength);
    QRandomGenerator* source = QRandomGenerator::system();
    while (text.size() < kRandomLength) {
        // Only the low byte of each draw is used. Values 248 to 255 are dropped and drawn again,
        // so each of the 62 characters comes from exactly four of the 248 kept values; for
        // example, 100 % 62 = 38 gives 'm'.
        const quint32 byte = source->generate() & 0xFFu;
        if (byte > kLargestFairByte)
            continue;
        text.append(QLatin1Char(kAlphabet[byte % kAlphabetSize]));
    }
    return text;
}

QString generateSignature(const QString& text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding));
}

QString createSignForDate(const QDate& day)
{
    const QString random = generateRandomString();
    // The date format is fixed, so both sides hash the same text for the same local day.
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    return random + toolSignSeparator() + generateSignature(random + toolSignFixedText() + date);
}

QString createSign()
{
    return createSignForDate(QDate::currentDate());
}

} // namespace zorvu
