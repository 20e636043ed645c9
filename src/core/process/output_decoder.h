#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace zorvu {

// How a program's standard output is turned into text.
enum class OutputEncoding {
    Utf8,
    // GBK checked strictly; a chunk that is not valid GBK becomes one character per byte
    // (the byte's value as its code), so ASCII markers in it are still found.
    Gbk,
};

// The whole of `bytes` as GBK, or nullopt when any byte sequence is not valid GBK
// (an unfinished character at the end included). Qt's own GBK codec turns invalid bytes
// into private-use characters without telling, so this goes through iconv.
std::optional<QString> decodeGbkStrict(const QByteArray& bytes);

// GBK when valid, else one character per byte.
QString decodeGbkOrBytes(const QByteArray& bytes);

// Decodes a byte stream chunk by chunk. A character whose bytes are split between two
// chunks is held back and decoded with the next chunk instead of being lost or garbled.
class OutputDecoder {
public:
    explicit OutputDecoder(OutputEncoding encoding);

    QString decode(const QByteArray& chunk);
    // What is still held back at the end of the stream.
    QString flush();

private:
    OutputEncoding m_encoding;
    QByteArray m_pending; // bytes of a character whose end has not come yet
};

} // namespace zorvu
