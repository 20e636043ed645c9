#pragma once

// Archives written byte by byte from the format table, independently of our codec, for
// what our packer never writes: hand-made headers, long-name and pax records.

#include <QByteArray>

#include <algorithm>

#include <bzlib.h>

namespace zorvu::test {

inline QByteArray header(const QByteArray& name, qint64 size, qint64 time, char type = '0',
                         const QByteArray& mode = "0000644", const QByteArray& link = {})
{
    QByteArray h(512, '\0');
    h.replace(0, std::min<qsizetype>(name.size(), 100), name.left(100));
    h.replace(100, 8, mode + '\0');
    h.replace(108, 8, QByteArray("0000000") + '\0');
    h.replace(116, 8, QByteArray("0000000") + '\0');
    h.replace(124, 12, QByteArray::number(size, 8).rightJustified(11, '0') + '\0');
    h.replace(136, 12, QByteArray::number(time, 8).rightJustified(11, '0') + '\0');
    h.replace(148, 8, QByteArray(8, ' '));
    h[156] = type;
    if (!link.isEmpty())
        h.replace(157, link.size(), link);
    unsigned sum = 0;
    for (char c : h)
        sum += uchar(c);
    h.replace(148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0' + ' ');
    return h;
}

inline QByteArray entry(const QByteArray& name, const QByteArray& content, char type = '0', const QByteArray& link = {})
{
    QByteArray out = header(name, content.size(), 1700000000, type, "0000644", link) + content;
    out += QByteArray((512 - content.size() % 512) % 512, '\0');
    return out;
}

// A file under a name of any length: a "././@LongLink" record, then the entry.
inline QByteArray longNamed(const QByteArray& name, const QByteArray& content)
{
    return entry("././@LongLink", name) + entry(name.left(100), content);
}

// Pax records ("key=value") as an extended header holds them.
inline QByteArray paxRecords(const QList<QByteArray>& records)
{
    QByteArray pax;
    for (const QByteArray& record : records) {
        // The length counts itself: find the width that fits.
        const qsizetype rest = record.size() + 2;   // " " and "\n"
        qsizetype length = rest + QByteArray::number(rest).size();
        if (QByteArray::number(length).size() != QByteArray::number(rest).size())
            ++length;
        pax += QByteArray::number(length) + ' ' + record + '\n';
    }
    return pax;
}

// A pax extended header of the given records, then the entry as the header says.
inline QByteArray paxEntry(const QList<QByteArray>& records, const QByteArray& name, const QByteArray& content)
{
    return entry("PaxHeaders/" + name.left(80), paxRecords(records), 'x') + entry(name, content);
}

// The "x" record our packer puts ahead of an entry whose stored name does not give its name
// back: the header of a long-name record, typed 'x', holding the exact path.
inline QByteArray exactRecord(const QByteArray& path)
{
    const QByteArray pax = paxRecords({"path=" + path});
    return header("././@PaxHeader", pax.size(), 0, 'x', "0000000") + pax + QByteArray((512 - pax.size() % 512) % 512, '\0');
}

// The whole of `data` as one bzip2 stream.
inline QByteArray bz2(const QByteArray& data)
{
    QByteArray out(data.size() + data.size() / 100 + 1024, '\0');
    unsigned length = unsigned(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.constData()), unsigned(data.size()), 9, 0, 0)
        != BZ_OK)
        return {};
    out.resize(length);
    return out;
}

// The two zero blocks that end every archive.
inline QByteArray tarEnd()
{
    return QByteArray(1024, '\0');
}

} // namespace zorvu::test
