#include "core/archive/tar_names.h"

#include "core/files/native_names.h"
#include "core/log/log.h"
#include "core/process/output_decoder.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>

namespace zorvu {

namespace {

const QByteArray kMissing("\xA7\xF6", 2);

// One character (one or two UTF-16 units) in GBK through iconv, so the writer uses the same
// table as decodeGbkStrict; empty when GBK has no such character.
QByteArray gbkOf(const QString& character)
{
    // One converter per thread, closed when its pool thread ends.
    struct Converter {
        iconv_t cd = ::iconv_open("GBK", "UTF-8");
        ~Converter()
        {
            if (cd != reinterpret_cast<iconv_t>(-1))
                ::iconv_close(cd);
        }
    };
    static thread_local Converter converter;
    const iconv_t cd = converter.cd;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray in = character.toUtf8();
    char out[16];
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out;
    size_t outLeft = sizeof out;
    if (::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
        return {};
    const QByteArray bytes(out, qsizetype(sizeof out - outLeft));
    // Only what reads back as the same character counts.
    const auto back = decodeGbkStrict(bytes);
    return back && *back == character ? bytes : QByteArray();
}

std::optional<QString> decodeGbkWithMissing(const QByteArray& raw)
{
    QString text;
    QByteArray run;
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n;) {
        const auto c = uchar(raw[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < n) {
            if (c == 0xA7 && uchar(raw[i + 1]) == 0xF6) {
                const auto part = decodeGbkStrict(run);
                if (!part)
                    return std::nullopt;
                text += *part + QChar(QChar::ReplacementCharacter);
                run.clear();
            } else {
                run += raw.mid(i, 2);
            }
            i += 2;
        } else {
            run += char(c);
            ++i;
        }
    }
    const auto rest = decodeGbkStrict(run);
    if (!rest)
        return std::nullopt;
    return text + *rest;
}

// The name decodeTarName() gives; `viaUtf8` when it took the UTF-8 fallback.
QString decodeStored(const QByteArray& raw, bool* viaUtf8)
{
    QString text;
    *viaUtf8 = false;
    if (auto gbk = decodeGbkWithMissing(raw)) {
        text = *gbk;
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(raw);
        if (utf8.hasError())
            text = QString::fromLatin1(raw);
        else
            *viaUtf8 = true;
    }
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

// The stored name's separators: a backslash becomes "/", as Windows clients write their
// names. Every byte 0x5C is one but the second of a GBK pair, so a character such as "乗"
// (81 5C) stays whole, also in a name kept as the GBK bytes an unpacking tool left.
QByteArray withStoredSeparators(QByteArray bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = uchar(bytes[i]);
        if (c >= 0x81 && c <= 0xFE)
            ++i;
        else if (c == '\\')
            bytes[i] = '/';
    }
    return bytes;
}

// The bytes the reader trims from a stored name.
bool trimmedByReader(char c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

} // namespace

QByteArray encodeTarName(const QString& name)
{
    if (carriesForeignBytes(name))
        return withStoredSeparators(nativeName(name));
    bool ascii = true;
    for (QChar c : name) {
        if (c.unicode() > 0x7F) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return withStoredSeparators(name.toLatin1());
    QByteArray out;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype len = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString character = name.mid(i, len);
        i += len;
        if (character.at(0).unicode() < 0x80) {
            out += char(character.at(0).unicode());
            continue;
        }
        const QByteArray bytes = gbkOf(character);
        out += bytes.isEmpty() ? kMissing : bytes;
    }
    printConsoleLine(QStringLiteral("GBK通过") + name);   // never a carried name: those return above
    return withStoredSeparators(out);
}

TarName tarNameOf(const QString& name)
{
    TarName out;
    out.stored = encodeTarName(name);
    const QByteArray& s = out.stored;
    bool viaUtf8 = false;
    // Whatever the reader would make of the stored name otherwise: the same test, not a
    // guess at its cases.
    if ((!s.isEmpty() && (trimmedByReader(s.front()) || trimmedByReader(s.back())))
        || decodeStored(s, &viaUtf8) != name)
        out.exact = nativeName(name);
    return out;
}

QString decodeTarName(const QByteArray& raw)
{
    bool viaUtf8 = false;
    const QString text = decodeStored(raw, &viaUtf8);
    if (viaUtf8)
        printConsoleLine(QStringLiteral("UTF8通过") + text);
    return text;
}

QString decodePaxPath(const QByteArray& raw)
{
    return nameFromNative(raw);
}

} // namespace zorvu
