/*
 * Checks the tool signature helpers. A signature is 78 characters: a 10-character random part, the
 * 24-character separator, then a base64url SHA-256 digest. The test recomputes that digest from
 * the random part, the fixed text and the given day written as yyyy-MM-dd. Two signatures share
 * only the separator, and the random generator is sampled until each character of its alphabet has
 * turned up.
 */
#include "core/process/tool_sign.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace zorvu;

class TestToolSign : public QObject {
    Q_OBJECT

private slots:
    void keysHaveTheAgreedShape();
    void signatureHasItsShapeAndRecomputes();
    void signaturesDiffer();
    void dateIsTheGivenDay();
    void randomPartUsesTheWholeAlphabet();
    void digestIsBase64UrlOfSha256();
};

void TestToolSign::keysHaveTheAgreedShape()
{
    // The separator is exactly 24 letters or digits, the same width the signature reserves for it
    // after the random part.
    QVERIFY(QRegularExpression("^[A-Za-z0-9]{24}$").match(toolSignSeparator()).hasMatch());
    QCOMPARE(toolSignFixedText().size(), 52);
    // Every character of the fixed text is printable ASCII: above space and below DEL.
    for (QChar c : toolSignFixedText())
        QVERIFY(c.unicode() > 0x20 && c.unicode() < 0x7f);
}

void TestToolSign::signatureHasItsShapeAndRecomputes()
{
    const QDate day(2024, 3, 9);
    const QString sign = createSignForDate(day);
    // 10 random plus 24 separator plus 44 digest characters; 32 SHA-256 bytes in padded base64
    // take 44 characters, the last one a single '='.
    QCOMPARE(sign.size(), 78);
    const QString random = sign.left(10);
    QVERIFY(QRegularExpression("^[A-Za-z0-9]{10}$").match(random).hasMatch());
    QCOMPARE(sign.mid(10, 24), toolSignSeparator());
    QVERIFY(sign.endsWith('='));
    // The '=' appears only as the digest's padding: neither the random part, the separator nor the
    // digest body holds one.
    QVERIFY(!sign.left(77).contains('='));

    // What a proxy program does to check it.
    const QByteArray text = (random + toolSignFixedText() + "2024-03-09").toUtf8();
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256)
                                  .toBase64(QByteArray::Base64UrlEncoding);
    // mid(34) skips the 10 random and 24 separator characters, leaving only the digest.
    QCOMPARE(sign.mid(34), QString::fromLatin1(digest));
}

void TestToolSign::signaturesDiffer()
{
    const QString a = createSign();
    const QString b = createSign();
    // A new random part is drawn per call, so the digests differ as well, while the separator
    // stays fixed.
    QVERIFY(a.left(10) != b.left(10));
    QVERIFY(a.mid(34) != b.mid(34));
    QCOMPARE(a.mid(10, 24), b.mid(10, 24));
}

void TestToolSign::dateIsTheGivenDay()
{
    // Just before midnight the earlier day counts: the day is taken, not the next one.
    const QString sign = createSignForDate(QDate(2023, 12, 31));
    const QString random = sign.left(10);
    QCOMPARE(sign.mid(34), generateSignature(random + toolSignFixedText() + "2023-12-31"));
    QVERIFY(sign.mid(34) != generateSignature(random + toolSignFixedText() + "2024-01-01"));
}

void TestToolSign::randomPartUsesTheWholeAlphabet()
{
    QSet<QChar> seen;
    // 2000 strings of 10 characters give 20000 draws, enough to reach each of the 62 characters
    // unless some are never produced.
    for (int i = 0; i < 2000; ++i) {
        const QString part = generateRandomString();
        QCOMPARE(part.size(), 10);
        for (QChar c : part)
            seen.insert(c);
    }
    // 62 = 26 capitals + 26 small letters + 10 digits, the same alphabet the regular expressions
    // accept.
    QCOMPARE(seen.size(), 62);
}

void TestToolSign::digestIsBase64UrlOfSha256()
{
    // SHA-256 of "abc", base64url with padding.
    QCOMPARE(generateSignature("abc"), QString("ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0="));
}

QTEST_GUILESS_MAIN(TestToolSign)
#include "tst_tool_sign.moc"
