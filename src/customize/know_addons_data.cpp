/*
 * Serves the add-ons table as a two-column model over a list of add-on records and carries out the
 * row actions. setData keeps the primary records whose directory name or title contains the
 * filter, and sort reorders them by a getter. The remove and update methods edit rows in place and
 * signal the view. Deletions go through AddonsClass and reach the page only after it reports
 * success; share updates fetch the share's info, hand it to the install hook, then clear the
 * update flag. Opening and installing shares go through process-wide hooks, and dispose silences
 * changed and clears the page callbacks.
 */
#include "customize/know_addons_data.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"
#include "core/net/share2_info.h"
#include "core/text/text_helpers.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QWidget>

#include <algorithm>

namespace zorvu {

namespace {

// The hooks live in function-local statics; an unset hook is logged as an error where it is used.
ShareInfoOpener& infoHook()
{
    static ShareInfoOpener hook;
    return hook;
}

AddonInstallOpener& installHook()
{
    static AddonInstallOpener hook;
    return hook;
}

qint64 remoteInteger(const QVariantMap& remote, const char* key)
{
    // A missing key or a non-numeric value gives 0 through toLongLong.
    return remote.value(QLatin1String(key)).toLongLong();
}

// QVariant comparison of the getters' values: numbers by value, texts by text order.
bool lessThan(const QVariant& a, const QVariant& b)
{
    // Pairs that do not compare as less, including unordered ones, count as not less.
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

} // namespace

void setShareInfoHook(ShareInfoOpener opener)
{
    // A later call replaces the earlier opener.
    infoHook() = std::move(opener);
}

void setAddonInstallHook(AddonInstallOpener opener)
{
    installHook() = std::move(opener);
}

// Online rows show the member's name (empty when member is not a map) and the humanized local
// time, plus the remote time when update == 1. Offline rows join an unrecognized-version note when
// state is 0, then version, author and dependencies.
QString addonStatusText(const Addons& record, qint64 nowMsecs)
{
    if (record.online) {
        const QVariant member = record.remote.value(QStringLiteral("member"));
        const QString name = member.typeId() == QMetaType::QVariantMap
                                 ? getStr(member.toMap().value(QStringLiteral("name")))
                                 : QString();
        QString text = QStringLiteral("[线上] By: ") + name + QStringLiteral("  ·  ")
                       + formatDateTimeHumanized(record.time, nowMsecs);
        if (record.update == 1) {
            text += QStringLiteral("    (最新版本 : ")
                    + formatDateTimeHumanized(remoteInteger(record.remote, "time"), nowMsecs) + QStringLiteral(")");
        }
        return text;
    }
    QString text = record.state == 0 ? QStringLiteral("Zorvu没有识别出此版本 :(") : QString();
    if (!record.version.isEmpty())
        text += QStringLiteral("原始版本:") + QStringLiteral(" ") + record.version + QStringLiteral("   ");
    if (!record.author.isEmpty())
        text += QStringLiteral("作者: ") + record.author;
    QString deps;
    for (QString dep : record.deps) {
        // Spaces inside a dependency are removed and empty ones dropped, so {"a b", " "} gives "
        // ab".
        dep.remove(QLatin1Char(' '));
        if (!dep.isEmpty())
            deps += QLatin1Char(' ') + dep;
    }
    if (!deps.isEmpty())
        text += QStringLiteral("   依赖于: ") + deps;
    return text;
}

// Offline rows show their notes. Online rows decode delta_json, and a non-string, empty or
// undecodable value gives an empty description.
QString addonDescription(const Addons& record)
{
    if (!record.online)
        return record.notes;
    const QVariant delta = record.remote.value(QStringLiteral("delta_json"));
    if (delta.typeId() != QMetaType::QString || delta.toString().isEmpty())
        return QString();
    return deltaJsonToString(delta.toString()).value_or(QString());
}

DataDataSource::DataDataSource(QWidget* context, QObject* parent)
    : QAbstractTableModel(parent), m_context(context), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

void DataDataSource::notifyReset()
{
    // Once disposed, the source stays silent, so the page no longer hears changed.
    if (m_active)
        emit changed();
}

// The match is a case-insensitive substring after trimming: filter " Foo " matches dirname
// "myfoo". A null list empties the model, and non-primary records never enter the rows.
void DataDataSource::setData(const AddonsListRef& list, const QString& filter)
{
    const QString needle = filter.trimmed().toLower();
    beginResetModel();
    _desserts.clear();
    if (list) {
        for (const AddonsRef& record : *list) {
            if (!record->primary)
                continue;
            if (needle.isEmpty() || record->dirname.toLower().contains(needle)
                || record->title.toLower().contains(needle))
                _desserts << record;
        }
    }
    endResetModel();
    notifyReset();
}

void DataDataSource::sort(const KeyGetter& getter, bool ascending)
{
    beginResetModel();
    std::stable_sort(_desserts.begin(), _desserts.end(), [&](const AddonsRef& a, const AddonsRef& b) {
        // Descending swaps the arguments instead of negating the result, which keeps a strict
        // order for std::stable_sort.
        return ascending ? lessThan(getter(*a), getter(*b)) : lessThan(getter(*b), getter(*a));
    });
    endResetModel();
    notifyReset();
}

void DataDataSource::removeByShareId(qint64 shareId)
{
    // Walks from the end so that removeAt does not shift indexes still to visit. Each row is
    // announced separately, then changed fires once.
    for (int i = int(_desserts.size()) - 1; i >= 0; --i) {
        if (_desserts.at(i)->id == shareId) {
            beginRemoveRows({}, i, i);
            _desserts.removeAt(i);
            endRemoveRows();
        }
    }
    notifyReset();
}

void DataDataSource::removeByDirname(const QString& dirname)
{
    for (int i = int(_desserts.size()) - 1; i >= 0; --i) {
        if (_desserts.at(i)->dirname == dirname) {
            beginRemoveRows({}, i, i);
            _desserts.removeAt(i);
            endRemoveRows();
        }
    }
    notifyReset();
}

void DataDataSource::updateShare2Time(int row)
{
    const AddonsRef target = record(row);
    if (!target)
        return;
    const qint64 id = target->id;
    // Every row with the clicked row's id takes the remote time and update 0, so duplicates of one
    // share all stop offering the update.
    for (int i = 0; i < _desserts.size(); ++i) {
        const AddonsRef& r = _desserts.at(i);
        if (r->id != id)
            continue;
        r->time = remoteInteger(r->remote, "time");
        r->update = 0;
        emit dataChanged(index(i, 0), index(i, columnCount() - 1));
    }
    notifyReset();
}

AddonsRef DataDataSource::record(int row) const
{
    // Out-of-range rows, including -1, give a null record.
    return row >= 0 && row < _desserts.size() ? _desserts.at(row) : AddonsRef();
}

int DataDataSource::rowOf(const AddonsRef& record) const
{
    return int(_desserts.indexOf(record));
}

void DataDataSource::deleteLocal(int row)
{
    const AddonsRef target = record(row);
    if (!target)
        return;
    const QString dirname = target->dirname;
    // The row stays until the removal succeeds and the page's callback takes it out.
    AddonsClass::removeFromAddonsDirname(dirname, nullptr, afterRemoval([dirname](DataDataSource& source) {
                                             if (source.deleteAddonsCallback)
                                                 source.deleteAddonsCallback(dirname);
                                         }));
}

void DataDataSource::deleteShare(int row)
{
    const AddonsRef target = record(row);
    if (!target)
        return;
    const qint64 id = target->id;
    AddonsClass::removeFromAddonsByShare2Id(id, nullptr, afterRemoval([id](DataDataSource& source) {
                                                if (source.deleteAddonsCallback2)
                                                    source.deleteAddonsCallback2(id);
                                            }));
}

RemovalCallback DataDataSource::afterRemoval(std::function<void(DataDataSource&)> removed)
{
    // The row goes only once its folders are gone; a failure is shown even when the page
    // has gone meanwhile.
    QPointer<DataDataSource> self(this);
    return [self, removed = std::move(removed)](bool ok, const QString& error) {
        if (!ok) {
            errAlert().add(error);
            return;
        }
        // A success after dispose, or after the model is gone, is dropped.
        if (self && self->m_active)
            removed(*self);
    };
}

void DataDataSource::tap(int row)
{
    const AddonsRef target = record(row);
    if (!target || !target->online)
        return;
    // The share's id is read from the remote map, not from the record's id field; the opener's
    // result is ignored.
    const qint64 id = remoteInteger(target->remote, "id");
    printConsoleLine(QStringLiteral("点击") + QString::number(id));
    if (!infoHook()) {
        ddErr(QStringLiteral("share detail"), QStringLiteral("no share detail opener"));
        return;
    }
    infoHook()(m_context, id, [](bool) {});
}

void DataDataSource::updateFromShare(int row)
{
    const AddonsRef target = record(row);
    if (!target || !target->online)
        return;
    QPointer<DataDataSource> self(this);
    share2::info(
        remoteInteger(target->remote, "id"), this,
        [self, target](const HttpResult& result) {
            // A transport failure was shown by the API client.
            if (!result.ok())
                return;
            QString why;
            const auto json = parseJsonObject(result.body, &why);
            // Each parse step fills why on failure; a reply with any code other than 200 is logged
            // with that code.
            const auto reply = json ? HttpMapModel::fromJson(*json, &why) : std::nullopt;
            if (!reply || reply->code != 200) {
                ddErr(QString(), reply ? QStringLiteral("code %1").arg(reply->code) : why);
                errAlert().add(QStringLiteral("获取分享信息失败"));
                return;
            }
            QVariantMap share = reply->content.toVariantMap();
            // A missing list of install items is only logged; the install goes on with an empty
            // list.
            const auto items = installItemsOf(share);
            if (!items)
                ddErr(QString(), QStringLiteral("\"infos\" is not a list"));
            // info_list copies infos when that is a list and is otherwise an empty list.
            share.insert(QStringLiteral("info_list"),
                         share.value(QStringLiteral("infos")).typeId() == QMetaType::QVariantList
                             ? share.value(QStringLiteral("infos"))
                             : QVariant(QVariantList()));
            if (!installHook()) {
                ddErr(QString(), QStringLiteral("no add-on install opener"));
                errAlert().add(QStringLiteral("获取分享信息失败"));
                return;
            }
            // When the model has gone, the installer gets a null context.
            installHook()(self ? self->m_context.data() : nullptr, items.value_or(QList<CompressClass>()), share,
                          true, [self, target](bool ok) {
                              if (!ok) {
                                  if (self)
                                      emit self->updateFinished(false);
                                  return;
                              }
                              successAlert().add(QStringLiteral("插件更新成功"));
                              // The download count is raised by one locally.
                              target->remote.insert(QStringLiteral("download_num"),
                                                    target->remote.value(QStringLiteral("download_num")).toLongLong()
                                                        + 1);
                              // The row may have moved while the install ran; a row gone
                              // still takes the new time, the cache shares it.
                              if (self && self->rowOf(target) >= 0) {
                                  self->updateShare2Time(self->rowOf(target));
                              } else {
                                  target->time = remoteInteger(target->remote, "time");
                                  target->update = 0;
                              }
                              if (self)
                                  emit self->updateFinished(true);
                          });
        });
}

// Only the name cell is signalled with DecorationRole, which is enough for the view to repaint it
// and for paint to find the cached picture.
void DataDataSource::imageArrived(const QString& awsKey)
{
    for (int i = 0; i < _desserts.size(); ++i) {
        const AddonsRef& r = _desserts.at(i);
        if (r->online && r->remote.value(QStringLiteral("image")).toString() == awsKey)
            emit dataChanged(index(i, 0), index(i, 0), {Qt::DecorationRole});
    }
}

void DataDataSource::dispose()
{
    m_active = false;
    deleteAddonsCallback = nullptr;
    deleteAddonsCallback2 = nullptr;
}

int DataDataSource::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_desserts.size());
}

int DataDataSource::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

// Values are computed on each call; StatusRole reads the clock, so the humanized times refresh
// whenever the view repaints.
QVariant DataDataSource::data(const QModelIndex& index, int role) const
{
    const AddonsRef r = record(index.row());
    if (!r || !r->primary)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == NameColumn)
            return r->title;
        if (r->online)
            return r->update == 1 ? QStringLiteral("更新") : QStringLiteral("正常");
        return S::current().Delete();
    case RecordRole: return QVariant::fromValue(r);
    case DescriptionRole: return addonDescription(*r);
    case StatusRole: return addonStatusText(*r, m_clock());
    case ImageKeyRole: {
        const QVariant image = r->remote.value(QStringLiteral("image"));
        // Only online rows with a string image have a key; the delegate draws the logo for an
        // empty one.
        return r->online && image.typeId() == QMetaType::QString ? image.toString() : QString();
    }
    case OnlineRole: return r->online;
    case UpdateRole: return r->update;
    default: return {};
    }
}

QVariant DataDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section == NameColumn ? S::current().localAddons() : QStringLiteral("更新");
    // The header starts a newly clicked column in ascending order.
    if (role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    return {};
}

} // namespace zorvu
