#include "sharing/share2_install.h"

#include "core/files/native_names.h"
#include "core/gamedata/addons_cache.h"
#include "core/gamedata/game_scan.h"
#include "core/l10n/l10n.h"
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
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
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

InstallConflicts findInstallConflicts(const QList<CompressClass>& items, const AddonsList& addons,
                                      const QFileInfoList& textureFolders)
{
    const auto firstNamed = [&items](const QString& name) -> const CompressClass* {
        for (const CompressClass& item : items) {
            if (item.name == name)
                return &item;
        }
        return nullptr;
    };
    InstallConflicts out;
    for (const AddonsRef& addon : addons) {
        if (const CompressClass* item = firstNamed(addon->dirname))
            out.addons << item->name;
    }
    for (const QFileInfo& folder : textureFolders) {
        if (const CompressClass* item = firstNamed(folder.fileName()))
            out.textures << item->name;
    }
    return out;
}

QString conflictText(const InstallConflicts& conflicts)
{
    const auto line = [](const QString& heading, const QStringList& names) {
        QStringList spaced;
        for (const QString& name : names)
            spaced << QLatin1Char(' ') + shownName(name);
        return heading + spaced.join(QStringLiteral(" ,"));
    };
    QString text;
    if (!conflicts.addons.isEmpty())
        text = line(QStringLiteral("冲突插件:"), conflicts.addons);
    if (!conflicts.textures.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += line(QStringLiteral("冲突材质:"), conflicts.textures);
    }
    return text;
}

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

namespace {

// Only add-on and texture folders are installed from an add-on share.
QList<CompressClass> installedKinds(const QList<CompressClass>& items)
{
    QList<CompressClass> folders;
    for (const CompressClass& item : items) {
        if (item.type == 1 || item.type == 4)
            folders << item;
    }
    return folders;
}

} // namespace

QString AddonInstall::refusal() const
{
    if (Store::getInstance().getClientPath().isEmpty())
        return QStringLiteral("请先配置对应版本的客户端路径");
    if (m_items.isEmpty())
        return QStringLiteral("无可安装内容");
    // The marker needs both as integers; without them the install could not be linked to
    // its share.
    if (!shareInteger(m_share, "id") || !shareInteger(m_share, "time"))
        return QStringLiteral("安装失败，分享信息不完整");
    // A share without either kind has nothing to install and must not report success.
    if (installedKinds(m_items).isEmpty())
        return QStringLiteral("安装失败，没有选择任何一项安装项目");
    return {};
}

void AddonInstall::start()
{
    if (m_countPending || m_run || m_finished)
        return;
    if (const QString notice = refusal(); !notice.isEmpty()) {
        if (!shareInteger(m_share, "id") || !shareInteger(m_share, "time"))
            ddErr(QStringLiteral("安装插件错误"), QStringLiteral("share record without an integer id or time"));
        errAlert().add(notice);
        // Reported a moment later, so a caller connects before it hears anything.
        QTimer::singleShot(0, this, [this] { finish(false); });
        return;
    }
    m_items = installedKinds(m_items);

    m_countPending = true;
    addDownloadNum(*shareInteger(m_share, "id"), this, [this](const HttpResult& result) {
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
        emit counted();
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
    // The marker is staged with the folders it belongs to, so a marker that cannot be
    // written fails the whole install like any other staging write: the engine swaps in
    // everything or nothing, and no folder goes in without the share it came from.
    request.stagedFiles = {{QStringLiteral("version2.txt"),
                            version2Text(*shareInteger(m_share, "time"), *shareInteger(m_share, "id"))}};
    request.requestErrorsToCaller = true;
    m_run = RestoreEngine::instance().start(request);
    connect(m_run, &RestoreRun::finished, this, [this](const RestoreResult& result) {
        m_run = nullptr;
        if (!result.requestError.isEmpty() && !m_cancelled) {
            // As with the count call: the API client has shown the failure, the dialog
            // stays until closed, and closing it answers false.
            ddErr(QStringLiteral("安装插件错误"), result.requestError);
            errAlert().add(result.requestError);
            emit stalled(result.requestError);
            return;
        }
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
                             std::function<void(bool)> done)
    : ContentDialog(owner)
    , m_items(items)
    // The install belongs to the program: a run under way outlives the dialog.
    , m_install(new AddonInstall(items, share, QCoreApplication::instance()))
    , m_views(new QStackedWidget)
    , m_conflictText(new QLabel)
{
    setObjectName(QStringLiteral("share2InstallDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setTitle(QStringLiteral("安装插件"));

    auto* progress = new QWidget;
    auto* row = new QHBoxLayout(progress);
    row->setContentsMargins(0, 12, 0, 12);
    auto* ring = new ProgressRing;
    ring->setObjectName(QStringLiteral("installRing"));
    ring->setIndeterminate(true);
    ring->setFixedSize(48, 48);
    row->addStretch(1);
    row->addWidget(ring);
    row->addStretch(1);
    m_views->addWidget(progress);

    // Names are the share's own: shown as plain text, however long the list.
    m_conflictText->setObjectName(QStringLiteral("conflictText"));
    m_conflictText->setTextFormat(Qt::PlainText);
    m_conflictText->setWordWrap(true);
    m_conflictText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_conflictText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("conflictScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(m_conflictText);
    scroll->setMaximumHeight(260);
    m_views->addWidget(scroll);
    setContentWidget(m_views);
    setPanelSize(360, QSize(480, 400));

    setClosesOnButton(false);
    setCloseButtonFirst(true);
    connect(this, &ContentDialog::buttonClicked, this, [this](Result which) {
        if (which == Result::Primary)
            force();
        else if (which == Result::Close && m_install && !m_forcing)
            m_install->cancel();
    });

    QPointer<InstallDialog> self(this);
    connect(m_install, &AddonInstall::finished, m_install, [self, done](bool ok) {
        if (done)
            done(ok);
        if (self)
            self->done(Result::None);
    });
    connect(m_install, &AddonInstall::counted, this, &InstallDialog::showProgress);
    connect(m_install, &AddonInstall::stalled, this, [this] {
        // Another try from the conflict view, or Cancel.
        m_forcing = false;
        if (showsConflicts()) {
            button(Result::Close)->setEnabled(true);
            button(Result::Primary)->setEnabled(true);
        }
    });
    // Escape: nothing later starts; the callback hears how the engine let go.
    connect(this, &ContentDialog::finished, this, [install = m_install] {
        if (install)
            install->cancel();
    });
}

bool InstallDialog::showsConflicts() const
{
    return m_views->currentIndex() == 1;
}

QString InstallDialog::conflictViewText() const
{
    return m_conflictText->text();
}

void InstallDialog::checkConflicts()
{
    // A share the install would refuse is refused as it is, never shown as a conflict.
    if (!m_install->refusal().isEmpty())
        return m_install->start();
    // Escape during the scan has already answered: the scan's answer is then dropped.
    const auto closed = [this] { return !m_install || !isOpen(); };
    AddonsClass::loadAddons(true, this, [this, closed](const AddonsListRef& addons, const QString& error) {
        if (closed())
            return;
        if (!error.isEmpty())
            return giveUp(error);
        TextureClass::loadTexture(this, [this, closed, addons](const Scanned<QFileInfoList>& textures) {
            if (closed())
                return;
            if (!textures.ok())
                return giveUp(textures.error);
            const InstallConflicts conflicts = findInstallConflicts(m_items, *addons, textures.value);
            if (conflicts.isEmpty())
                return m_install->start();
            showConflicts(conflictText(conflicts));
        });
    });
}

void InstallDialog::giveUp(const QString& notice)
{
    // Nothing installs unchecked.
    errAlert().add(notice);
    if (m_install)
        m_install->cancel();
}

void InstallDialog::showConflicts(const QString& text)
{
    m_conflictText->setText(text);
    m_views->setCurrentIndex(1);
    setCloseButtonText(S::current().Cancel());
    setPrimaryButtonText(QStringLiteral("强制安装"));
    setDefaultButton(Result::Primary);
}

void InstallDialog::showProgress()
{
    m_views->setCurrentIndex(0);
    setCloseButtonText(QString());
    setPrimaryButtonText(QString());
}

void InstallDialog::force()
{
    // Presses while the count call runs are ignored: a second install would answer twice.
    if (m_forcing || !m_install || m_install->isInstalling())
        return;
    m_forcing = true;
    button(Result::Close)->setEnabled(false);
    button(Result::Primary)->setEnabled(false);
    m_install->start();
}

InstallDialog* InstallDialog::openOver(QWidget* owner, const QList<CompressClass>& items, const QVariantMap& share,
                                       bool skipConflictCheck, std::function<void(bool)> done)
{
    auto* dialog = new InstallDialog(owner, items, share, std::move(done));
    dialog->open();
    if (skipConflictCheck)
        dialog->install()->start();
    else
        dialog->checkConflicts();
    return dialog;
}

} // namespace zorvu::share2
