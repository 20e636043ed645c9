/*
 * Converts between a file name's bytes and a QString without loss, and between that string and a
 * text that can travel as JSON. nameFromNative() decodes well-formed UTF-8 strictly and turns each
 * other byte into a lone low surrogate; nativeName() undoes this and encodes everything else as
 * UTF-8. nameForService() writes carried bytes and "|" as "|" plus two hex digits;
 * nameFromService() reads them back into bytes and passes those through nameFromNative(), so the
 * two pairs round-trip. shownName() replaces carried units for display only.
 */
#include "core/files/native_names.h"

#include <optional>

namespace zorvu {

namespace {

// Bytes below 0x80 always decode, so only 0x80..0xFF are carried, giving units U+DC80..U+DCFF, the
// range isCarried() tests.
constexpr char16_t kCarriedBase = 0xDC00; // + byte, for bytes 0x80..0xFF

bool isCarried(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

// Length of the well-formed UTF-8 sequence at `i` (RFC 3629: no overlongs, no surrogates,
// nothing above U+10FFFF), or 0 when the byte there starts none.
int sequenceLength(const uchar* s, qsizetype i, qsizetype n, char32_t* code)
{
    const uchar b0 = s[i];
    if (b0 < 0x80) {
        *code = b0;
        return 1;
    }
    int len;
    char32_t c;
    uchar lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end gives 0, so its lead byte is carried and the bytes after it
    // are decoded on their own.
    if (i + len > n)
        return 0;
    for (int k = 1; k < len; ++k) {
        const uchar b = s[i + k];
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF))
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    *code = c;
    return len;
}

constexpr char16_t kServiceEscape = u'|';

// Upper case only, so a "|7c" in lower case is not well formed.
int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The bytes a service text spells, or nullopt when it is not well formed in that spelling.
std::optional<QByteArray> serviceTextBytes(const QString& text)
{
    QByteArray bytes;
    qsizetype plainFrom = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text.at(i).unicode() != kServiceEscape)
            continue;
        const int hi = i + 2 < n ? hexDigit(text.at(i + 1).unicode()) : -1;
        const int lo = i + 2 < n ? hexDigit(text.at(i + 2).unicode()) : -1;
        const int byte = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
        // Only 0x7C and 0x80..0xFF are accepted as escaped bytes; a "|" missing its two digits
        // gives -1 and fails too.
        if (byte != kServiceEscape && byte < 0x80)
            return std::nullopt;
        bytes += nativeName(text.mid(plainFrom, i - plainFrom));
        bytes += char(byte);
        i += 2;
        plainFrom = i + 1;
    }
    bytes += nativeName(text.mid(plainFrom));
    return bytes;
}

} // namespace

// Each byte yields at most one UTF-16 unit, hence the reserve. D6 D0: D6 opens a two-byte sequence
// but D0 is no continuation, so D6 is carried as U+DCD6; D0 then lacks a following byte and
// becomes U+DCD0.
QString nameFromNative(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        char32_t code = 0;
        const int len = sequenceLength(s, i, n, &code);
        if (len == 0) {
            out += QChar(char16_t(kCarriedBase + s[i]));
            ++i;
            continue;
        }
        if (code > 0xFFFF) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(char16_t(code));
        }
        i += len;
    }
    return out;
}

QByteArray nativeName(const QString& name)
{
    QByteArray out;
    // No UTF-16 unit needs more than three bytes; a surrogate pair takes four for two units.
    out.reserve(name.size() * 3);
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        char32_t code = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            code = QChar::surrogateToUcs4(u, name.at(i + 1).unicode());
            ++i;
        } else if (isCarried(u)) {
            out += char(u - kCarriedBase);
            continue;
        } else if (QChar::isSurrogate(u)) {
            code = QChar::ReplacementCharacter;
        }
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

bool carriesForeignBytes(const QString& name)
{
    const qsizetype n = name.size();
    // A valid pair is skipped whole, because its low half lies in U+DC00..U+DFFF and could look
    // carried.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode()))
            ++i;
        else if (isCarried(u))
            return true;
    }
    return false;
}

QString shownName(const QString& name)
{
    if (!carriesForeignBytes(name))
        return name;
    // Each carried unit becomes one U+FFFD in place, so the length stays the same.
    QString out = name;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = out.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(out.at(i + 1).unicode()))
            ++i;
        else if (isCarried(u))
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

QString nameForService(const QString& name)
{
    // Qt's JSON reader drops a U+FEFF that opens a string, on both sides of the service.
    const bool leadingMark = name.startsWith(QChar(QChar::ByteOrderMark));
    // A UTF-8 name that would read back as another one goes escaped: "a|7C" would read as "a|", so
    // it is sent as "a|7C7C".
    if (!leadingMark && !carriesForeignBytes(name) && nameFromService(name) == name)
        return name;
    QString out;
    out.reserve(name.size() + 8);
    const qsizetype n = name.size();
    const auto escaped = [&out](uint byte) {
        out += QChar(kServiceEscape);
        // Always two upper-case digits, as serviceTextBytes() requires: byte 0xD6 becomes "|D6".
        out += QString::number(byte, 16).toUpper().rightJustified(2, u'0');
    };
    qsizetype from = 0;
    if (leadingMark) {
        for (const uint byte : {0xEF, 0xBB, 0xBF})   // its UTF-8
            escaped(byte);
        from = 1;
    }
    for (qsizetype i = from; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            out += name.at(i);
            out += name.at(++i);
        } else if (isCarried(u)) {
            escaped(u - kCarriedBase);
        } else if (u == kServiceEscape) {
            escaped(u);
        } else {
            out += name.at(i);
        }
    }
    return out;
}

QString nameFromService(const QString& text)
{
    // Without a "|" nothing is escaped, so the text is the name.
    if (!text.contains(QChar(kServiceEscape)))
        return text;
    const std::optional<QByteArray> bytes = serviceTextBytes(text);
    // Through the bytes, so that escaped bytes forming UTF-8 read as the characters they form.
    return bytes ? nameFromNative(*bytes) : text;
}

QString shownServiceName(const QString& text)
{
    return shownName(nameFromService(text));
}

} // namespace zorvu
