#include "customize/account_file.h"

#include "core/files/atomic_file.h"
#include "core/files/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMessageAuthenticationCode>

namespace zorvu {

namespace {

// 100 years of 365.25 days.
constexpr qint64 kLifetimeSeconds = 3155760000;

AccountFileClock& clock()
{
    static AccountFileClock c;
    return c;
}

QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A JSON string literal, as QJsonDocument writes one (it has no public way to write a bare value).
QByteArray jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QString modelModifierAccountConstant()
{
    return QStringLiteral(ZORVU_MODEL_MODIFIER_ACCOUNT_CONSTANT);
}

QByteArray accountFileKey(const QString& account, const QString& uuid)
{
    const QByteArray material = (account.toUpper() + modelModifierAccountConstant() + uuid).toUtf8();
    return QCryptographicHash::hash(material, QCryptographicHash::Md5).toHex();
}

QByteArray accountFileToken(const QString& account, const QString& password, const QString& uuid, qint64 iat)
{
    const QByteArray header = QByteArrayLiteral(R"({"alg":"HS256","typ":"JWT"})");
    // Written by hand: the keys must stay in this order, and QJsonObject sorts them.
    const QByteArray payload = QByteArrayLiteral(R"({"password":)") + jsonString(password)
        + QByteArrayLiteral(R"(,"iat":)") + QByteArray::number(iat) + QByteArrayLiteral(R"(,"exp":)")
        + QByteArray::number(iat + kLifetimeSeconds) + '}';
    const QByteArray signingInput = base64Url(header) + '.' + base64Url(payload);
    const QByteArray signature =
        QMessageAuthenticationCode::hash(signingInput, accountFileKey(account, uuid), QCryptographicHash::Sha256);
    return signingInput + '.' + base64Url(signature);
}

bool isAccountFileName(const QString& account)
{
    if (account.isEmpty() || account == QLatin1String(".") || account == QLatin1String(".."))
        return false;
    for (const QChar c : account) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

void setAccountFileClock(AccountFileClock c)
{
    clock() = std::move(c);
}

bool writeAccountFile(const QString& accountDir, const QString& account, const QString& password,
                      const QString& uuid, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!isAccountFileName(account))
        return fail(QStringLiteral("account name cannot be a file name"));
    QString dirError;
    if (accountDir.isEmpty() || !ensurePrivateDir(accountDir, false, &dirError))
        return fail(QStringLiteral("account folder %1: %2").arg(accountDir, dirError));

    const QDateTime now = clock() ? clock()() : QDateTime::currentDateTimeUtc();
    // Whole seconds, rounded toward zero.
    const qint64 iat = now.toMSecsSinceEpoch() / 1000;
    const QByteArray token = accountFileToken(account, password, uuid, iat);

    const QString path = QDir(accountDir).filePath(account + QStringLiteral(".avi"));
    // Created owner-only before a byte goes in: the file holds the password.
    QString reason;
    if (!writeFileAtomically(path, token, &reason, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(reason);
    return true;
}

} // namespace zorvu
