#pragma once

#include "core/archive/archive_jobs.h"
#include "core/gamedata/addons.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

class QWidget;

namespace zorvu {

// What the local add-ons table opens in the sharing feature, which customize does not link:
// app sets both at start-up. Without a hook the action is logged and nothing opens.
using ShareInfoOpener = std::function<void(QWidget* parent, qint64 shareId, std::function<void(bool)> closed)>;
using AddonInstallOpener = std::function<void(QWidget* parent, const QList<CompressClass>& items,
                                              const QVariantMap& share, bool skipConflictCheck,
                                              std::function<void(bool ok)> done)>;
void setShareInfoHook(ShareInfoOpener opener);
void setAddonInstallHook(AddonInstallOpener opener);

// The texts of one row, apart from the table so they can be checked alone.
QString addonStatusText(const Addons& record, qint64 nowMsecs);
// The share's description for online records, the table of contents' notes otherwise.
QString addonDescription(const Addons& record);

// The rows of the local add-ons table: the primary records of the add-on cache's list that
// match the filter. Records are shared with the cache, so the marks an update sets show there
// too. It also runs the row actions (delete, update, open the share).
class DataDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        RecordRole = Qt::UserRole + 1, // the AddonsRef as a QVariant
        DescriptionRole,
        StatusRole,
        ImageKeyRole,                  // the share's picture, "" for the logo
        OnlineRole,
        UpdateRole,
    };
    enum Column { NameColumn = 0, UpdateColumn = 1 };

    using KeyGetter = std::function<QVariant(const Addons&)>;

    // `context` is the widget dialogs open over.
    explicit DataDataSource(QWidget* context, QObject* parent = nullptr);

    std::function<void(const QString& dirname)> deleteAddonsCallback;
    std::function<void(qint64 shareId)> deleteAddonsCallback2;

    using QAbstractTableModel::setData;
    using QAbstractTableModel::sort;
    // Replaces the rows with the primary records of `list` that match `filter` (trimmed and
    // lower-cased, found in the lower-cased folder name or title; blank matches all).
    void setData(const AddonsListRef& list, const QString& filter);
    // Descending compares getter(b) with getter(a).
    void sort(const KeyGetter& getter, bool ascending);
    void removeByShareId(qint64 shareId);
    void removeByDirname(const QString& dirname);
    // For every row sharing the row's share id: time from the share, no update pending.
    void updateShare2Time(int row);

    AddonsRef record(int row) const;
    const AddonsList& rows() const { return _desserts; }

    // Row actions. Deletes run without confirmation; a folder that cannot be deleted leaves
    // its row (the failure is logged and shown).
    void deleteLocal(int row);
    void deleteShare(int row);
    void updateFromShare(int row);
    // A tap: online rows open their share; others do nothing.
    void tap(int row);

    // Rows whose picture is `awsKey` changed (the picture arrived).
    void imageArrived(const QString& awsKey);

    void dispose();
    bool isActive() const { return m_active; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The clock of the status texts (milliseconds since the epoch); tests fix it.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

signals:
    // A change of the rows the table shows (the view is told through the model signals).
    void changed();
    // An update finished with the install's answer.
    void updateFinished(bool ok);

private:
    void notifyReset();
    RemovalCallback afterRemoval(std::function<void(DataDataSource&)> removed);
    int rowOf(const AddonsRef& record) const;

    QPointer<QWidget> m_context;
    AddonsList _desserts;
    bool m_active = true;
    std::function<qint64()> m_clock;
};

} // namespace zorvu

Q_DECLARE_METATYPE(zorvu::AddonsRef)
