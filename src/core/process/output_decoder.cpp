#include "core/process/output_decoder.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace zorvu {

namespace {

enum class GbkStatus { Ok, Incomplete, Invalid };

struct GbkResult {
    QString text;
    qsizetype consumed = 0;
    GbkStatus status = GbkStatus::Ok;
};

#ifdef Q_OS_WIN

bool endsWithGbkLeadByte(const QByteArray& bytes);

// Code page 936 is the system's GBK; it only reports invalid input as a whole, so an
// unfinished last character is split off first.
GbkResult convertGbk(const QByteArray& bytes)
{
    GbkResult result;
    if (bytes.isEmpty())
        return result;
    if (endsWithGbkLeadByte(bytes)) {
        result = convertGbk(bytes.chopped(1));
        if (result.status == GbkStatus::Ok)
            result.status = GbkStatus::Incomplete;
        return result;
    }
    const int n = int(bytes.size());
    const int units = ::MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.constData(), n, nullptr, 0);
    if (units <= 0) {
        result.status = GbkStatus::Invalid;
        return result;
    }
    result.text.resize(units);
    ::MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.constData(), n,
                          reinterpret_cast<wchar_t*>(result.text.data()), units);
    result.consumed = bytes.size();
    return result;
}

#else

GbkResult convertGbk(const QByteArray& bytes)
{
    GbkResult result;
    if (bytes.isEmpty())
        return result;
    iconv_t cd = ::iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        result.status = GbkStatus::Invalid;
        return result;
    }
    QByteArray out(bytes.size() * 2 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    size_t written = 0;
    for (;;) {
        char* outPtr = out.data() + written;
        size_t outLeft = size_t(out.size()) - written;
        const size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        written = size_t(out.size()) - outLeft;
        if (rc != size_t(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        result.status = errno == EINVAL ? GbkStatus::Incomplete : GbkStatus::Invalid;
        break;
    }
    ::iconv_close(cd);
    result.consumed = bytes.size() - qsizetype(inLeft);
    result.text = QString::fromUtf8(out.constData(), qsizetype(written));
    return result;
}

#endif

// Whether the last byte opens a two-byte GBK character whose second byte is still to come.
bool endsWithGbkLeadByte(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const auto c = uchar(bytes[i]);
        if (c >= 0x81 && c <= 0xFE) {
            if (i + 1 == n)
                return true;
            i += 2;
        } else {
            ++i;
        }
    }
    return false;
}

// Length of an unfinished UTF-8 sequence at the end of `bytes` (0 when it ends cleanly).
qsizetype unfinishedUtf8Tail(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
        const auto c = uchar(bytes[n - k]);
        if ((c & 0xC0) == 0x80)
            continue;
        const int need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return need > k ? k : 0;
    }
    return 0;
}

} // namespace

std::optional<QString> decodeGbkStrict(const QByteArray& bytes)
{
    GbkResult result = convertGbk(bytes);
    if (result.status != GbkStatus::Ok)
        return std::nullopt;
    return std::move(result.text);
}

QString decodeGbkOrBytes(const QByteArray& bytes)
{
    if (auto text = decodeGbkStrict(bytes))
        return *text;
    return QString::fromLatin1(bytes);
}

OutputDecoder::OutputDecoder(OutputEncoding encoding)
    : m_encoding(encoding)
{
}

QString OutputDecoder::decode(const QByteArray& chunk)
{
    QByteArray bytes = m_pending + chunk;
    m_pending.clear();

    if (m_encoding == OutputEncoding::Utf8) {
        const qsizetype tail = unfinishedUtf8Tail(bytes);
        m_pending = bytes.right(tail);
        bytes.chop(tail);
        return QString::fromUtf8(bytes);
    }

    GbkResult result = convertGbk(bytes);
    switch (result.status) {
    case GbkStatus::Ok:
        return std::move(result.text);
    case GbkStatus::Incomplete:
        m_pending = bytes.mid(result.consumed);
        return std::move(result.text);
    case GbkStatus::Invalid:
        break;
    }
    // Not GBK: every byte stands for itself. A lead byte at the very end may still be
    // the first half of a character the next chunk finishes.
    if (endsWithGbkLeadByte(bytes)) {
        m_pending = bytes.right(1);
        bytes.chop(1);
    }
    return QString::fromLatin1(bytes);
}

QString OutputDecoder::flush()
{
    const QByteArray rest = m_pending;
    m_pending.clear();
    if (rest.isEmpty())
        return {};
    // An unfinished character can only be shown byte by byte (GBK) or as a replacement
    // character (UTF-8).
    return m_encoding == OutputEncoding::Utf8 ? QString::fromUtf8(rest) : QString::fromLatin1(rest);
}

} // namespace zorvu
