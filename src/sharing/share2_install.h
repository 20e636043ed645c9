#pragma once

#include "core/archive/archive_jobs.h"
#include "core/gamedata/addons.h"
#include "core/restore/restore_engine.h"
#include "ui/content_dialog.h"

#include <QFileInfoList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QLabel;
class QStackedWidget;

#include <functional>

namespace zorvu::share2 {

// The share marker written into every installed folder: exactly {"time":T,"id":I}.
QByteArray version2Text(qint64 time, qint64 id);

// The share's items already installed: for each installed add-on in scan order, the first
// item of any kind named like its folder; likewise for each texture folder. Exact names.
struct InstallConflicts {
    QStringList addons;
    QStringList textures;
    bool isEmpty() const { return addons.isEmpty() && textures.isEmpty(); }
};
InstallConflicts findInstallConflicts(const QList<CompressClass>& items, const AddonsList& addons,
                                      const QFileInfoList& textureFolders);
// "冲突插件: A , B", an empty line, "冲突材质: C"; a list without names is left out.
QString conflictText(const InstallConflicts& conflicts);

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

    // The notice an install of these items would be refused with, "" when it would run.
    QString refusal() const;
    void start();
    // No later step starts; a run under way ends as the engine decides (finished(false)
    // unless its swap had begun and completed).
    void cancel();
    bool isInstalling() const { return m_run != nullptr; }

signals:
    // The count call or the address request failed with an error: the install waits. After
    // a failed count call the caller may start again; after the address request only
    // cancel() is left, which answers false.
    void stalled(const QString& error);
    // The count call answered: the download and unpacking follow.
    void counted();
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
// runs. Opened with the conflict check, it first scans the client and, when folders of
// the share's names are installed, names them and waits for Cancel or "强制安装". Escape
// closes it; the callback then hears false, once the engine has let go.
class InstallDialog : public ContentDialog {
    Q_OBJECT
public:
    InstallDialog(QWidget* owner, const QList<CompressClass>& items, const QVariantMap& share,
                  std::function<void(bool)> done);

    // Opens a dialog over `owner` and starts the install, or the conflict check first.
    static InstallDialog* openOver(QWidget* owner, const QList<CompressClass>& items, const QVariantMap& share,
                                   bool skipConflictCheck, std::function<void(bool)> done);

    AddonInstall* install() const { return m_install; }
    // The conflict view is shown (with its text) until the count call of a forced install
    // has answered.
    bool showsConflicts() const;
    QString conflictViewText() const;

private:
    void checkConflicts();
    void showConflicts(const QString& text);
    void showProgress();
    void force();
    void giveUp(const QString& notice);

    QList<CompressClass> m_items;
    QPointer<AddonInstall> m_install;
    QStackedWidget* m_views;
    QLabel* m_conflictText;
    bool m_forcing = false;
};

} // namespace zorvu::share2
