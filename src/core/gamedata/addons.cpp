#include "core/gamedata/addons.h"

#include "core/background_work.h"
#include "core/client/client_io.h"
#include "core/files/files.h"
#include "core/files/native_files.h"
#include "core/files/native_names.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"
#include "core/settings/store.h"
#include "core/when_finished.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <array>
#include <dirent.h>

namespace zorvu {

namespace {

// A caller's context: callbacks skip a caller that was destroyed, while the shared state
// (map, marks) is still brought up to date.
struct Caller {
    QPointer<QObject> context;
    bool hadContext = false;
    explicit Caller(QObject* c) : context(c), hadContext(c != nullptr) {}
    bool alive() const { return !hadContext || context; }
};

void later(std::function<void()> fn)
{
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(fn));
}

std::optional<qint64> jsonInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (d != double(qint64(d)))
        return std::nullopt;
    return qint64(d);
}

// The share marker: the id first, then the time, so a bad time keeps the id.
void readShareMarker(const QString& path, qint64* id, qint64* time)
{
    // A marker holds two numbers; a larger file is not one and is read no further.
    constexpr qint64 kMarkerBytes = 64 * 1024;
    QString error;
    const std::optional<QByteArray> bytes = nativefs::readFile(path, &error, kMarkerBytes);
    if (!bytes) {
        ddErr(QString(), error);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &parseError);
    if (!doc.isObject()) {
        ddErr(QString(), shownName(path) + QStringLiteral(": ") + parseError.errorString());
        return;
    }
    const auto idValue = jsonInteger(doc.object().value(QLatin1String("id")));
    if (!idValue) {
        ddErr(QString(), shownName(path) + QStringLiteral(": \"id\" is not an integer"));
        return;
    }
    *id = *idValue;
    if (!time)
        return;
    const auto timeValue = jsonInteger(doc.object().value(QLatin1String("time")));
    if (!timeValue) {
        ddErr(QString(), shownName(path) + QStringLiteral(": \"time\" is not an integer"));
        return;
    }
    *time = *timeValue;
}

QString deleteFailure(const QString& path)
{
    return S::current().folderDeleteFailed() + shownName(path);
}

// The newer clients read an add-on's own table of contents for their release before
// "<folder>.toc", so one add-on can ship different files per release. Each release takes
// the first of its names that exists: the hyphenated name its add-ons were first published
// with, then the underscore name, then the aliases the clients also accept. The older
// clients know no suffix and read "<folder>.toc" only.
struct ReleaseTocs {
    int release;   // the release's client version type
    std::array<const char*, 4> suffixes;
};
constexpr std::array<ReleaseTocs, 3> kReleaseTocs{{
    {ClientType::V114, {"-Classic", "_Vanilla", "-Vanilla", "_Classic"}},
    {ClientType::V253, {"-BCC", "_TBC", "-TBC", "_BCC"}},
    {ClientType::V343, {"-WOTLKC", "_Wrath", "-Wrath", "_WOTLKC"}},
}};

// Which row of the table a client version type reads by: its release, or 0 for none.
int tocRelease(int clientVersionType)
{
    const int release = clientVersionType == ClientType::V114b ? ClientType::V114 : clientVersionType;
    for (const ReleaseTocs& row : kReleaseTocs) {
        if (row.release == release)
            return release;
    }
    return 0;
}

// The release each stored scan was read for, by client path: a list read for another
// release (two types set to one client) is not handed out as this one's.
QHash<QString, int>& scannedRelease()
{
    static QHash<QString, int> map;
    return map;
}

// The length of the longest start of `bytes` within `limit` bytes that ends on a whole UTF-8
// character; `bytes` may go on past the limit, which tells whether a character was cut.
qsizetype utf8Prefix(QByteArrayView bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return bytes.size();
    qsizetype end = limit;
    // A character is at most four bytes: back over at most three continuation bytes.
    for (int i = 0; i < 3 && end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80; ++i)
        --end;
    return end;
}

// The first of `names` that is a file in `folder`, matched without regard to case as the
// game's file systems match names; a name spelled exactly goes before others that differ from
// it only in case. "" when there is none.
QString findToc(const QString& folder, const QStringList& names)
{
    const auto isFile = [&folder](const QString& name) {
        return nativefs::isFile(folder + QLatin1Char('/') + name);
    };
    if (names.isEmpty() || isFile(names.first()))
        return names.value(0);
    QList<QStringList> spellings(names.size());
    DIR* dir = ::opendir(nativeName(folder).constData());
    if (!dir)
        return {};
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView raw(entry->d_name);
        if (raw.size() < 4 || qstrnicmp(raw.last(4).data(), ".toc", 4) != 0)
            continue;
        const QString name = nameFromNative(QByteArray(raw.data(), raw.size()));
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (name.compare(names.at(i), Qt::CaseInsensitive) == 0)
                spellings[i] << name;
        }
    }
    ::closedir(dir);
    for (qsizetype i = 0; i < names.size(); ++i) {
        QStringList& found = spellings[i];
        // The exact spelling first, then the others in a fixed order, not the listing's.
        std::sort(found.begin(), found.end(), [&exact = names.at(i)](const QString& a, const QString& b) {
            return (a == exact) != (b == exact) ? a == exact : a < b;
        });
        for (const QString& name : found) {
            if (isFile(name))
                return name;
        }
    }
    return {};
}

// The game's colour escapes, taken in either case: "|c" and eight colour digits start a run,
// "|r" ends it.
constexpr qsizetype kColourDigits = 8;
bool startsRun(QChar c)
{
    return c == u'c' || c == u'C';
}
bool endsRun(QChar c)
{
    return c == u'r' || c == u'R';
}

// Keeps the first damaged colour code met, to be logged once by whoever formats.
void noteBadColourCode(QString* first, QStringView code)
{
    if (first->isEmpty())
        *first = code.left(24).toString();
}

void logBadColourCode(const QString& code)
{
    // The code alone: a long text logged whole once per bad code swamped the log.
    if (!code.isEmpty())
        ddErr(QStringLiteral("去除插件颜色代码异常"), code);
}

// Coloured runs in one pass. Each "|r" ends the earliest run still open, as pairing the first
// "|c" with the first "|r" and starting over would; the run keeps its text without the colour
// digits. A "|r" with no run open, or a run too short for its digits, ends the step with the
// rest as written. Spans of the output taken out before its end are only marked and left out
// when it is done, so no character is moved twice; "|" and a letter that meet across such a
// span make an escape, as they would in the shortened text.
class ColourRuns {
public:
    ColourRuns(QStringView in, QString* badCode) : m_in(in), m_badCode(badCode) { m_out.reserve(in.size()); }

    QString result()
    {
        for (qsizetype i = 0; i < m_in.size(); ++i) {
            const QChar ch = m_in.at(i);
            const qsizetype bar = m_out.size() - 1;
            if (bar < 0 || m_out.at(bar) != u'|' || !(startsRun(ch) || endsRun(ch))) {
                // Up to the next "|", nothing can be an escape.
                qsizetype next = m_in.indexOf(u'|', i);
                next = next < 0 ? m_in.size() : next + 1;
                m_out += m_in.mid(i, next - i);
                i = next - 1;
            } else if (startsRun(ch)) {
                m_open.append({bar, m_out.size()});
                m_out += ch;
            } else if (isMarker(bar, ch)) {
                m_out += ch;
            } else {
                m_out.chop(1);
                if (!endRun(bar, ch)) {
                    m_out += u'|';
                    m_out += m_in.mid(i);
                    break;
                }
                if (m_stopped) {
                    m_out += m_in.mid(i + 1);
                    break;
                }
            }
        }
        return keptText();
    }

private:
    struct Open {
        qsizetype bar;      // the "|"
        qsizetype letter;   // the "c", right after it unless a cut span lay between
    };

    // "[B]|R" is removed whole by the last step; its "|R" ends no run.
    bool isMarker(qsizetype bar, QChar letter) const
    {
        return letter == u'R' && bar >= 3 && QStringView(m_out).mid(bar - 3, 3) == QLatin1String("[B]")
               && kept(bar - 3, bar);
    }

    // No cut span meets [from, to).
    bool kept(qsizetype from, qsizetype to) const
    {
        const auto span = std::upper_bound(m_cut.cbegin(), m_cut.cend(), from,
                                           [](qsizetype at, const auto& cut) { return at < cut.second; });
        return span == m_cut.cend() || span->first >= to;
    }

    // The "|r" whose "|" stood at `bar` (taken off already) ends the earliest open run;
    // false when there is none or it is too short, which ends the step.
    bool endRun(qsizetype bar, QChar letter)
    {
        if (m_first == m_open.size())
            return false;
        const Open run = m_open.at(m_first);
        const qsizetype inner = bar - run.letter - 1;
        if (inner < kColourDigits) {
            noteBadColourCode(m_badCode, QStringLiteral("|") + QStringView(m_out).mid(run.letter, inner + 1).toString()
                                             + u'|' + letter);
            return false;
        }
        ++m_first;
        const qsizetype digitsEnd = run.letter + 1 + kColourDigits;
        // A start whose "|" lay among the digits went with them.
        while (m_first < m_open.size() && m_open.at(m_first).bar < digitsEnd)
            ++m_first;
        cut(run.bar, run.bar + 1);
        if (cut(run.letter, digitsEnd))
            joinAcrossCut();
        return true;
    }

    // False when the span reached the end of the output and went at once.
    bool cut(qsizetype from, qsizetype to)
    {
        if (!m_cut.isEmpty() && m_cut.last().second == from)
            m_cut.last().second = to;
        else if (!m_cut.isEmpty() && m_cut.last().first == to)
            m_cut.last().first = from;
        else
            m_cut.append({from, to});
        // A cut at the end goes at once, so the output always ends in a kept character.
        if (m_cut.last().second < m_out.size())
            return true;
        m_out.truncate(m_cut.last().first);
        m_cut.removeLast();
        return false;
    }

    // The kept characters on either side of the last cut span may now make an escape.
    void joinAcrossCut()
    {
        const qsizetype left = m_cut.last().first - 1;
        const qsizetype right = m_cut.last().second;
        if (left < 0 || right >= m_out.size() || m_out.at(left) != u'|')
            return;
        const QChar letter = m_out.at(right);
        if (startsRun(letter)) {
            // Before every open run: it becomes the earliest.
            m_open[--m_first] = {left, right};
        } else if (endsRun(letter) && !isMarker(left, letter)) {
            // An end before every open run: the step is over.
            m_stopped = true;
        }
    }

    // The output without its cut spans, closed up in place.
    QString keptText()
    {
        QChar* const data = m_out.data();
        qsizetype to = 0;
        qsizetype from = 0;
        for (const auto& [cutFrom, cutTo] : m_cut) {
            to = std::copy(data + from, data + cutFrom, data + to) - data;
            from = cutTo;
        }
        to = std::copy(data + from, data + m_out.size(), data + to) - data;
        m_out.truncate(to);
        return std::move(m_out);
    }

    QStringView m_in;
    QString* m_badCode;
    QString m_out;
    QList<Open> m_open;        // in the order of their "|", earliest first
    qsizetype m_first = 0;     // m_open[m_first..] are still open
    QList<std::pair<qsizetype, qsizetype>> m_cut;   // spans of m_out left out, ascending
    bool m_stopped = false;
};

QString removeColourRuns(const QString& text, QString* badCode)
{
    if (!text.contains(u'|'))
        return text;
    return ColourRuns(text, badCode).result();
}

// Every run of three or more blanks becomes two.
QString shortenBlankRuns(const QString& text)
{
    if (!text.contains(QLatin1String("   ")))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype blanks = 0;
    for (const QChar ch : text) {
        blanks = ch == u' ' ? blanks + 1 : 0;
        if (blanks <= 2)
            out += ch;
    }
    return out;
}

// Colour starts left without an end, "|cff" and six more characters, in one pass; one that
// meets the text before it once an earlier start is gone counts too. One with fewer than
// six characters after it ends the step.
QString removeColourStarts(const QString& text, QString* badCode)
{
    if (!text.contains(QLatin1String("|cff"), Qt::CaseInsensitive))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text.at(i);
        const qsizetype at = out.size() - 4;
        if (at < 0 || out.at(at) != u'|' || !startsRun(out.at(at + 1))
            || out.at(at + 2).toLower() != u'f' || out.at(at + 3).toLower() != u'f')
            continue;
        const qsizetype after = text.size() - i - 1;
        if (after < kColourDigits - 2) {
            noteBadColourCode(badCode, QStringView(out).mid(at).toString() + text.mid(i + 1));
            out += text.mid(i + 1);
            break;
        }
        out.truncate(at);
        i += kColourDigits - 2;
    }
    return out;
}

// The text without the game's markup; `badCode` gets the first damaged colour code met.
QString removeMarkup(const QString& source, QString* badCode)
{
    // Texture escapes draw an icon in the game; an unclosed one is left as written.
    QString text;
    text.reserve(source.size());
    qsizetype from = 0;
    for (qsizetype at = source.indexOf(QLatin1String("|T")); at >= 0; at = source.indexOf(QLatin1String("|T"), from)) {
        const qsizetype end = source.indexOf(QLatin1String("|t"), at + 2);
        if (end < 0)
            break;
        text += QStringView(source).mid(from, at - from);
        from = end + 2;
    }
    text += QStringView(source).mid(from);
    text.replace(QLatin1String("|n"), QLatin1String("\n"));

    text = removeColourRuns(text, badCode);
    text = shortenBlankRuns(text);
    text = removeColourStarts(text, badCode);
    text.remove(QLatin1String("[B]|R"));
    return text;
}

} // namespace

QHash<QString, AddonsListRef>& AddonsClass::addonsClientPathMap()
{
    static QHash<QString, AddonsListRef> map;
    return map;
}

QString AddonsClass::getAddonsDirPath()
{
    const QString folder = currentClientFolder();
    createDirectoryPath(folder + QStringLiteral("/Interface"));
    const QString path = folder + QStringLiteral("/Interface/AddOns");
    createDirectoryPath(path);
    return path;
}

QString AddonsClass::getWTFDirPath()
{
    const QString path = currentClientFolder() + QStringLiteral("/WTF");
    createDirectoryPath(path);
    return path;
}

QString AddonsClass::formatAddonsText(const QString& source)
{
    QString badCode;
    QString text = removeMarkup(source, &badCode);
    logBadColourCode(badCode);
    return text;
}

bool AddonsClass::readToc(const QByteArray& bytes, Addons& record)
{
    QByteArrayView rest = QByteArrayView(bytes).first(utf8Prefix(bytes, kTocBytes));
    // A leading byte-order mark would hide the first key line.
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    // Only the part of each line the game keeps is decoded: the rest may hold anything.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    Addons read = record;
    // One log line for the file, however many of its lines are damaged.
    QString badCode;
    for (bool more = true; more;) {
        const qsizetype newline = rest.indexOf('\n');
        more = newline >= 0;
        QByteArrayView bytesOfLine = more ? rest.first(newline) : rest;
        rest = more ? rest.sliced(newline + 1) : QByteArrayView();
        bytesOfLine = bytesOfLine.first(utf8Prefix(bytesOfLine, kTocLineBytes));
        QString line = decoder.decode(bytesOfLine);
        if (decoder.hasError())
            return false;

        // As the game reads a key line: "##", the key up to the first colon, the value after
        // it, both without surrounding blanks; a value may hold further colons.
        line.remove(QLatin1Char('\r'));
        if (!line.startsWith(QLatin1String("##")))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'), 2);
        if (colon < 0)
            continue;
        QString key = line.mid(2, colon - 2).trimmed();
        if (key.isEmpty())
            continue;
        read.state = 2;
        if (key == QLatin1String("Dependencies"))
            key = QStringLiteral("RequiredDeps");
        const bool shown = key == QLatin1String("Title") || key == QLatin1String("Notes")
                           || key == QLatin1String("Version") || key == QLatin1String("Author")
                           || key == QLatin1String("RequiredDeps");
        if (!shown)
            continue;
        const QString value = removeMarkup(line.mid(colon + 1).trimmed(), &badCode).trimmed();
        if (key == QLatin1String("Title")) {
            // An empty title would leave the row nameless; the folder name stays.
            if (!value.isEmpty())
                read.title = value;
        } else if (key == QLatin1String("Notes"))
            read.notes = value;
        else if (key == QLatin1String("Version"))
            read.version = value;
        else if (key == QLatin1String("Author"))
            read.author = value;
        else {
            for (const QString& dep : value.split(QLatin1Char(',')))
                read.deps << dep.trimmed();
        }
    }
    logBadColourCode(badCode);
    record = std::move(read);
    return true;
}

QStringList AddonsClass::tocFileNames(const QString& dirname, int clientVersionType)
{
    QStringList names;
    const int release = tocRelease(clientVersionType);
    for (const ReleaseTocs& row : kReleaseTocs) {
        if (row.release != release)
            continue;
        for (const char* suffix : row.suffixes)
            names << dirname + QLatin1String(suffix) + QStringLiteral(".toc");
    }
    names << dirname + QStringLiteral(".toc");
    return names;
}

namespace {

// Reads the share marker and the table of contents into the record; false when the add-on
// has no table of contents that can be read.
bool readAddon(Addons& record, int clientVersionType)
{
    try {
        const QString marker = record.path + QStringLiteral("/version2.txt");
        if (nativefs::isFile(marker))
            readShareMarker(marker, &record.id, &record.time);

        // The client reads the first file it finds, even one it then fails to read.
        const QString tocName = findToc(record.path, AddonsClass::tocFileNames(record.dirname, clientVersionType));
        if (tocName.isEmpty())
            return false;
        QFile toc;
        if (!nativefs::openForReading(toc, record.path + QLatin1Char('/') + tocName))
            return false;
        // One byte past the bound tells whether a character was cut there.
        return AddonsClass::readToc(toc.read(std::min(toc.size(), AddonsClass::kTocBytes) + 1), record);
    } catch (const std::exception& e) {
        // A file that cannot be read as a table of contents leaves an add-on without one.
        ddErr(QString(), shownName(record.path) + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

} // namespace

Scanned<AddonsList> AddonsClass::scanAddonsFolder(const QString& addonsDir, int clientVersionType)
{
    Scanned<AddonsList> result;
    // Nothing thrown here may reach the interface thread, where it would end the program.
    try {
        const auto names = listFolder(addonsDir, &result.error);
        if (!names)
            return result;
        AddonsList withToc;
        AddonsList withoutToc;
        for (const QString& name : *names) {
            if (name.startsWith(QLatin1String("Blizzard")))
                continue;
            auto record = std::make_shared<Addons>();
            record->path = addonsDir + QLatin1Char('/') + name;
            record->dirname = name;
            // What the page shows until the table of contents gives a title.
            record->title = shownName(name);
            (readAddon(*record, clientVersionType) ? withToc : withoutToc) << record;
        }
        result.value = withToc + withoutToc;
    } catch (const std::exception& e) {
        result = {};
        result.error = S::current().folderListFailed() + addonsDir + QStringLiteral(" (") + QString::fromLocal8Bit(e.what())
                       + QLatin1Char(')');
    } catch (...) {
        result = {};
        result.error = S::current().folderListFailed() + addonsDir;
    }
    return result;
}

void AddonsClass::_getAddons(QObject* context, AddonsCallback done)
{
    const QString clientPath = Store::getInstance().getClientPath();
    const int type = currentClientVersionType();
    const QString folder = clientFolder(clientPath);
    const Caller caller(context);
    auto work = [folder, type] {
        createDirectoryPath(folder + QStringLiteral("/Interface"));
        const QString addonsDir = folder + QStringLiteral("/Interface/AddOns");
        createDirectoryPath(addonsDir);
        return scanAddonsFolder(addonsDir, type);
    };
    whenFinished(runInBackground(work), nullptr,
                 [clientPath, type, caller, done = std::move(done)](const Scanned<AddonsList>& scanned) {
                     auto list = std::make_shared<AddonsList>();
                     if (scanned.ok()) {
                         *list = scanned.value;
                         addonsClientPathMap().insert(clientPath, list);
                         scannedRelease().insert(clientPath, tocRelease(type));
                     } else {
                         ddErr(QStringLiteral("插件扫描失败"), scanned.error);
                     }
                     if (caller.alive())
                         done(list, scanned.error);
                 });
}

void AddonsClass::loadAddons(bool force, QObject* context, AddonsCallback done)
{
    const Caller caller(context);
    auto deliver = [caller, done](const AddonsListRef& list, const QString& error) {
        later([caller, done, list, error] {
            if (caller.alive())
                done(list, error);
        });
    };
    const QString clientPath = Store::getInstance().getClientPath();
    if (clientPath.isEmpty()) {
        deliver(std::make_shared<AddonsList>(), QString());
        return;
    }
    if (!QFileInfo::exists(clientPath)) {
        errAlert().add(QStringLiteral("未找到对应客户端路径:") + clientPath);
        deliver(std::make_shared<AddonsList>(), QString());
        return;
    }
    if (!force && scannedRelease().value(clientPath) == tocRelease(currentClientVersionType())) {
        const auto it = addonsClientPathMap().constFind(clientPath);
        if (it != addonsClientPathMap().constEnd()) {
            deliver(*it, QString());
            return;
        }
    }
    _getAddons(context, std::move(done));
}

void AddonsClass::checkAddonsState2(QObject* context, AddonsCallback done)
{
    const Caller caller(context);
    loadAddons(false, nullptr, [caller, done](const AddonsListRef& list, const QString& error) {
        if (!error.isEmpty()) {
            if (caller.alive())
                done(list, error);
            return;
        }
        QList<QPair<QString, QString>> fields;
        for (const AddonsRef& record : *list) {
            if (record->id != 0)
                fields.append({QStringLiteral("share2_ids"), QString::number(record->id)});
        }
        getApiDio().post(
            QStringLiteral("api/share2/check_version"), RequestBody::form(fields), QCoreApplication::instance(),
            [caller, done, list](const HttpResult& result) {
                [&] {
                    if (!result.ok()) {
                        ddErr(QString(), result.details());
                        return;
                    }
                    QString why;
                    const auto json = parseJsonObject(result.body, &why);
                    const auto reply = json ? HttpListModel::fromJson(*json, &why) : std::nullopt;
                    if (!reply) {
                        ddErr(QString(), why);
                        return;
                    }
                    if (reply->code != 200)
                        return;
                    for (const AddonsRef& record : *list) {
                        if (record->id == 0)
                            continue;
                        for (const QJsonValue& value : reply->content) {
                            const QJsonObject share = value.toObject();
                            const auto shareId = jsonInteger(share.value(QLatin1String("id")));
                            if (!value.isObject() || !shareId) {
                                ddErr(QString(), QStringLiteral("share record without an integer id"));
                                return;
                            }
                            if (*shareId != record->id)
                                continue;
                            const QJsonValue title = share.value(QLatin1String("title"));
                            const auto time = jsonInteger(share.value(QLatin1String("time")));
                            if (!title.isString() || !time) {
                                ddErr(QString(), QStringLiteral("share record %1 has no text title or integer time")
                                                     .arg(record->id));
                                return;
                            }
                            record->title = title.toString();
                            record->online = true;
                            record->remote = share.toVariantMap();
                            if (*time > record->time)
                                record->update = 1;
                            break;
                        }
                    }
                    QSet<qint64> seen;
                    for (const AddonsRef& record : *list) {
                        if (record->id == 0 || !record->online)
                            continue;
                        if (seen.contains(record->id))
                            record->primary = false;
                        else
                            seen.insert(record->id);
                    }
                }();
                if (caller.alive())
                    done(list, QString());
            });
    });
}

void AddonsClass::removeFromAddonsDirname(const QString& dirname, QObject* context, RemovalCallback done)
{
    const Caller caller(context);
    const QString clientPath = Store::getInstance().getClientPath();
    if (clientPath.isEmpty()) {
        later([caller, done] {
            if (caller.alive())
                done(true, QString());
        });
        return;
    }
    const QString folder = clientFolder(clientPath);
    // An empty or multi-segment name would reach the AddOns folder itself or beyond it.
    const bool plainName = !dirname.isEmpty() && dirname != QLatin1String(".") && dirname != QLatin1String("..")
                           && !dirname.contains(QLatin1Char('/'));
    auto work = [folder, dirname, plainName]() -> QString {
        const QString path = folder + QStringLiteral("/Interface/AddOns/") + dirname;
        if (!plainName || !deleteDirectoryPath(path))
            return deleteFailure(path);
        return {};
    };
    whenFinished(runInBackground(work), nullptr, [clientPath, dirname, caller, done](const QString& error) {
        if (error.isEmpty()) {
            if (const AddonsListRef list = addonsClientPathMap().value(clientPath)) {
                for (qsizetype i = 0; i < list->size(); ++i) {
                    if (list->at(i)->dirname == dirname) {
                        list->removeAt(i);
                        break;
                    }
                }
            }
        } else {
            ddErr(QString(), error);
        }
        if (caller.alive())
            done(error.isEmpty(), error);
    });
}

void AddonsClass::removeFromAddonsByShare2Id(qint64 id, QObject* context, RemovalCallback done)
{
    const Caller caller(context);
    const QString clientPath = Store::getInstance().getClientPath();
    if (clientPath.isEmpty()) {
        later([caller, done] {
            if (caller.alive())
                done(true, QString());
        });
        return;
    }
    const QString folder = clientFolder(clientPath);
    AddonsList targets;
    const AddonsListRef list = addonsClientPathMap().value(clientPath);
    if (list) {
        for (const AddonsRef& record : *list) {
            if (record->id == id && record->online)
                targets << record;
        }
    }
    QStringList names;
    for (const AddonsRef& record : targets)
        names << record->dirname;

    struct Outcome {
        qsizetype removed = 0;   // targets deleted, in order
        QString error;
    };
    auto work = [folder, names, id] {
        Outcome outcome;
        for (const QString& name : names) {
            const QString path = folder + QStringLiteral("/Interface/AddOns/") + name;
            if (!deleteDirectoryPath(path)) {
                outcome.error = deleteFailure(path);
                ddErr(QString(), outcome.error);
                return outcome;
            }
            ++outcome.removed;
        }
        const Scanned<QFileInfoList> textures = TextureClass::scanTextures(folder);
        if (!textures.ok()) {
            outcome.error = textures.error;
            ddErr(QString(), outcome.error);
            return outcome;
        }
        for (const QFileInfo& texture : textures.value) {
            const QString marker = texture.filePath() + QStringLiteral("/version2.txt");
            if (!nativefs::isFile(marker))
                continue;
            qint64 markerId = 0;
            readShareMarker(marker, &markerId, nullptr);
            if (markerId != id || id == 0)
                continue;
            if (!deleteDirectoryPath(texture.filePath())) {
                // The other texture folders are still tried; the caller hears of this one.
                const QString error = deleteFailure(texture.filePath());
                ddErr(QString(), error);
                if (outcome.error.isEmpty())
                    outcome.error = error;
            }
        }
        return outcome;
    };
    whenFinished(runInBackground(work), nullptr, [list, targets, caller, done](const Outcome& outcome) {
        if (list) {
            for (qsizetype i = 0; i < outcome.removed; ++i)
                list->removeOne(targets.at(i));
        }
        if (caller.alive())
            done(outcome.error.isEmpty(), outcome.error);
    });
}

} // namespace zorvu
