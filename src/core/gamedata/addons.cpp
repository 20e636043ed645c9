#include "core/gamedata/addons.h"

#include "core/background_work.h"
#include "core/client/client_io.h"
#include "core/files/files.h"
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

#include <array>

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ddErr(QString(), file.errorString());
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        ddErr(QString(), path + QStringLiteral(": ") + parseError.errorString());
        return;
    }
    const auto idValue = jsonInteger(doc.object().value(QLatin1String("id")));
    if (!idValue) {
        ddErr(QString(), path + QStringLiteral(": \"id\" is not an integer"));
        return;
    }
    *id = *idValue;
    if (!time)
        return;
    const auto timeValue = jsonInteger(doc.object().value(QLatin1String("time")));
    if (!timeValue) {
        ddErr(QString(), path + QStringLiteral(": \"time\" is not an integer"));
        return;
    }
    *time = *timeValue;
}

QString deleteFailure(const QString& path)
{
    return S::current().folderDeleteFailed() + path;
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

    const QString open = QStringLiteral("|c");
    const QString close = QStringLiteral("|r");

    qsizetype start = text.indexOf(open);
    qsizetype end = text.indexOf(close);
    while (start >= 0 && end >= start + 2) {
        const QString inner = text.mid(start + 2, end - start - 2);
        if (inner.size() < 8) {
            ddErr(QStringLiteral("去除插件颜色代码异常"), text);
            break;
        }
        text.replace(open + inner + close, inner.mid(8));
        start = text.indexOf(open);
        end = text.indexOf(close);
    }

    for (qsizetype before = -1; before != text.size();) {
        before = text.size();
        text.replace(QStringLiteral("   "), QStringLiteral("  "));
    }

    // The game takes the colour digits in either case.
    for (qsizetype at = text.indexOf(QLatin1String("|cff"), 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(QLatin1String("|cff"), 0, Qt::CaseInsensitive)) {
        if (text.size() - at < 10) {
            ddErr(QStringLiteral("去除插件颜色代码异常"), text);
            break;
        }
        text.remove(text.mid(at, 10));
    }

    text.remove(QStringLiteral("[B]|R"));
    return text;
}

bool AddonsClass::readToc(const QByteArray& bytes, Addons& record)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    // A leading byte-order mark would hide the first key line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    // As the game reads a key line: "##", the key up to the first colon, the value after it,
    // both without surrounding blanks; a value may hold further colons.
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        if (!line.startsWith(QLatin1String("##")))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'), 2);
        if (colon < 0)
            continue;
        QString key = line.mid(2, colon - 2).trimmed();
        if (key.isEmpty())
            continue;
        const QString value = formatAddonsText(line.mid(colon + 1).trimmed()).trimmed();
        if (key == QLatin1String("Dependencies"))
            key = QStringLiteral("RequiredDeps");
        if (key == QLatin1String("Title")) {
            // An empty title would leave the row nameless; the folder name stays.
            if (!value.isEmpty())
                record.title = value;
        } else if (key == QLatin1String("Notes"))
            record.notes = value;
        else if (key == QLatin1String("Version"))
            record.version = value;
        else if (key == QLatin1String("Author"))
            record.author = value;
        else if (key == QLatin1String("RequiredDeps")) {
            for (const QString& dep : value.split(QLatin1Char(',')))
                record.deps << dep.trimmed();
        }
        record.state = 2;
    }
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

Scanned<AddonsList> AddonsClass::scanAddonsFolder(const QString& addonsDir, int clientVersionType)
{
    Scanned<AddonsList> result;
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
        record->title = name;

        const QString marker = record->path + QStringLiteral("/version2.txt");
        if (QFileInfo(marker).isFile())
            readShareMarker(marker, &record->id, &record->time);

        // The client reads the first file it finds, even one it then fails to read.
        bool parsed = false;
        for (const QString& tocName : tocFileNames(name, clientVersionType)) {
            QFile toc(record->path + QLatin1Char('/') + tocName);
            if (!QFileInfo(toc.fileName()).isFile())
                continue;
            if (toc.open(QIODevice::ReadOnly))
                parsed = readToc(toc.readAll(), *record);
            break;
        }
        (parsed ? withToc : withoutToc) << record;
    }
    result.value = withToc + withoutToc;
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
            if (!QFileInfo(marker).isFile())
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
