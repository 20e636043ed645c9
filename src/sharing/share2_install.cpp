#include "sharing/share2_install.h"

#include "core/gamedata/addons_cache.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/restore/restore_engine.h"
#include "core/settings/store.h"
#include "sharing/share_calls.h"
#include "ui/progress_ring.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace zorvu::share2 {

namespace {

// The share's "id" and "time" as the service sent them: whole numbers only.
std::optional<qint64> shareInteger(const QVariantMap& share, const char* key)
{
    const QVariant value = share.value(QLatin1String(key));
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Bool || d != double(qint64(d)))
        return std::nullopt;
    return qint64(d);
}

} // namespace

QByteArray version2Text(qint64 time, qint64 id)
{
    // Member order matters to readers that compare the file: time first, then id.
    return QByteArrayLiteral("{\"time\":") + QByteArray::number(time) + QByteArrayLiteral(",\"id\":")
           + QByteArray::number(id) + QByteArrayLiteral("}");
}

AddonInstall::AddonInstall(const QList<CompressClass>& items, const QVariantMap& share, QObject* parent)
    : QObject(parent), m_items(items), m_share(share)
{
}

void AddonInstall::finish(bool ok)
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished(ok);
    deleteLater();
}

void AddonInstall::start()
{
    // Reported a moment later, so a caller connects before it hears anything.
    const auto fail = [this](const QString& notice) {
        errAlert().add(notice);
        QTimer::singleShot(0, this, [this] { finish(false); });
    };
    if (Store::getInstance().getClientPath().isEmpty())
        return fail(QStringLiteral("请先配置对应版本的客户端路径"));
    if (m_items.isEmpty())
        return fail(QStringLiteral("无可安装内容"));
    const auto id = shareInteger(m_share, "id");
    const auto time = shareInteger(m_share, "time");
    if (!id || !time) {
        // The marker needs both as integers; without them the install could not be linked
        // to its share.
        ddErr(QStringLiteral("安装插件错误"), QStringLiteral("share record without an integer id or time"));
        return fail(QStringLiteral("安装失败，分享信息不完整"));
    }
    // Only add-on and texture folders are installed from an add-on share; a share without
    // either has nothing to install and must not report success.
    QList<CompressClass> folders;
    for (const CompressClass& item : std::as_const(m_items)) {
        if (item.type == 1 || item.type == 4)
            folders << item;
    }
    if (folders.isEmpty())
        return fail(QStringLiteral("安装失败，没有选择任何一项安装项目"));
    m_items = folders;

    m_countPending = true;
    addDownloadNum(*id, this, [this](const HttpResult& result) {
        m_countPending = false;
        if (m_cancelled)
            return finish(false);
        if (!result.ok()) {
            // The API client has shown the failure; the dialog stays until closed.
            ddErr(QStringLiteral("安装插件错误"), result.details());
            errAlert().add(result.description());
            emit stalled(result.description());
            return;
        }
        runEngine();
    });
}

void AddonInstall::runEngine()
{
    RestoreRequest request;
    request.clientVersionType = currentClientVersionType();
    request.items = m_items;
    request.addons = true;
    request.textures = true;
    request.fonts = false;
    request.accountSettings = false;
    request.backupFirst = false;
    request.overlay = true;
    request.install = true;
    request.stagedFiles = {{QStringLiteral("version2.txt"),
                            version2Text(*shareInteger(m_share, "time"), *shareInteger(m_share, "id"))}};
    m_run = RestoreEngine::instance().start(request);
    connect(m_run, &RestoreRun::finished, this, [this](const RestoreResult& result) {
        m_run = nullptr;
        if (result.ok())
            AddonsCache::setAddonsCacheListRefreshTrue();
        // A failure's notice was raised by the engine.
        finish(result.ok());
    });
}

void AddonInstall::cancel()
{
    m_cancelled = true;
    if (m_run)
        m_run->cancel();
    else if (!m_countPending)
        finish(false);
}

InstallDialog::InstallDialog(QWidget* owner, const QList<CompressClass>& items, const QVariantMap& share,
                             bool /*skipConflictCheck*/, std::function<void(bool)> done)
    : ContentDialog(owner)
    // The install belongs to the program: a run under way outlives the dialog.
    , m_install(new AddonInstall(items, share, QCoreApplication::instance()))
{
    setObjectName(QStringLiteral("share2InstallDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setTitle(QStringLiteral("安装插件"));
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 12, 0, 12);
    auto* ring = new ProgressRing;
    ring->setObjectName(QStringLiteral("installRing"));
    ring->setIndeterminate(true);
    ring->setFixedSize(48, 48);
    row->addStretch(1);
    row->addWidget(ring);
    row->addStretch(1);
    setContentWidget(box);
    setPanelSize(360, QSize(480, 400));

    QPointer<InstallDialog> self(this);
    connect(m_install, &AddonInstall::finished, m_install, [self, done](bool ok) {
        if (done)
            done(ok);
        if (self)
            self->done(Result::None);
    });
    // Escape: nothing later starts; the callback hears how the engine let go.
    connect(this, &ContentDialog::finished, this, [install = m_install] {
        if (install)
            install->cancel();
    });
}

InstallDialog* InstallDialog::openOver(QWidget* owner, const QList<CompressClass>& items, const QVariantMap& share,
                                       bool skipConflictCheck, std::function<void(bool)> done)
{
    auto* dialog = new InstallDialog(owner, items, share, skipConflictCheck, std::move(done));
    dialog->open();
    dialog->install()->start();
    return dialog;
}

} // namespace zorvu::share2
