#pragma once

#include "core/archive/archive_jobs.h"
#include "core/restore/restore_engine.h"
#include "ui/content_dialog.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

namespace zorvu::share2 {

// The share marker written into every installed folder: exactly {"time":T,"id":I}.
QByteArray version2Text(qint64 time, qint64 id);

// Installs one shared add-on into the current client without widgets: the checks, the
// download count on the service, then the restore engine, which lays the kind-1 archives
// over Interface/AddOns/<name> and the kind-4 ones over Interface/<name> (the existing
// folder copied into staging first, so files an archive lacks stay), writes version2.txt
// into each staged folder and swaps them in only once every archive has unpacked.
// finished() comes exactly once; the object deletes itself afterwards.
class AddonInstall : public QObject {
    Q_OBJECT
public:
    AddonInstall(const QList<CompressClass>& items, const QVariantMap& share, QObject* parent = nullptr);

    void start();
    // No later step starts; a run under way ends as the engine decides (finished(false)
    // unless its swap had begun and completed).
    void cancel();
    bool isInstalling() const { return m_run != nullptr; }

signals:
    // The count call failed: the install waits (the caller may cancel).
    void stalled(const QString& error);
    void finished(bool ok);

private:
    void finish(bool ok);
    void runEngine();

    QList<CompressClass> m_items;
    QVariantMap m_share;
    QPointer<RestoreRun> m_run;
    bool m_countPending = false;
    bool m_cancelled = false;
    bool m_finished = false;
};

// The install dialog of a shared add-on: a heading and a progress ring while AddonInstall
// runs. Escape closes it; the callback then hears false, once the engine has let go.
// `skipConflictCheck` is taken for the openers' sake: this dialog installs at once.
class InstallDialog : public ContentDialog {
    Q_OBJECT
public:
    InstallDialog(QWidget* owner, const QList<CompressClass>& items, const QVariantMap& share,
                  bool skipConflictCheck, std::function<void(bool)> done);

    // Opens a dialog over `owner` and starts the install.
    static InstallDialog* openOver(QWidget* owner, const QList<CompressClass>& items, const QVariantMap& share,
                                   bool skipConflictCheck, std::function<void(bool)> done);

    AddonInstall* install() const { return m_install; }

private:
    QPointer<AddonInstall> m_install;
};

} // namespace zorvu::share2
