/*
 * Checks for a newer version and, when there is one, shows a notice panel over the main window
 * whose buttons lead to the online update dialog or the download web page. checkVersionUpdate asks
 * requestNewVersion, and only a Newer result opens a VersionNoticePanel. Its online-update button
 * opens a VersionUpdatePage, which starts an OnlineUpdate after opening and redraws on each change
 * signal. Both dialogs delete themselves on close and also close by themselves once the shared
 * lifetime runs out.
 */
#include "app/version_update.h"

#include "app/main_window.h"
#include "app/tray.h"
#include "core/download/online_update.h"
#include "core/l10n/l10n.h"
#include "core/net/built_in.h"
#include "core/net/service_config.h"
#include "ui/app_theme.h"
#include "ui/progress_bar.h"
#include "ui/web_link.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvu::app {

namespace {

// One hour by default; it is read as each panel opens, so setVersionPanelLifetime affects only
// panels opened afterwards.
std::chrono::milliseconds g_panelLifetime{3600 * 1000};

// The panels belong over the main window whoever asked; a context that is a widget is the
// fallback for a program without one (tests of single pages).
QWidget* panelOwner(QObject* context)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(w))
            return window;
    }
    // Walks up the parent chain to the nearest widget and takes its top-level window; a null
    // context or one without a widget ancestor gives nullptr, and then no panel is shown.
    for (QObject* o = context; o; o = o->parent()) {
        if (auto* w = qobject_cast<QWidget*>(o))
            return w->window();
    }
    return nullptr;
}

void closeAfterLifetime(ContentDialog* panel)
{
    // The timer is tied to the panel, so a panel closed and deleted earlier takes its timer with
    // it, and done is never called on a destroyed panel.
    QTimer::singleShot(g_panelLifetime, panel, [panel] { panel->done(ContentDialog::Result::None); });
}

void openDownloadPage()
{
    openWebAddress(versionDownloadAddress());
}

} // namespace

std::chrono::milliseconds versionPanelLifetime() { return g_panelLifetime; }
void setVersionPanelLifetime(std::chrono::milliseconds lifetime) { g_panelLifetime = lifetime; }

QString versionDownloadAddress()
{
    const QJsonValue address = serverConfig().value(QStringLiteral("zorvu_download_url"));
    // A missing, non-string or empty zorvu_download_url in the server configuration falls back to
    // the built-in home page address.
    return address.isString() && !address.toString().isEmpty() ? address.toString() : builtIn::homePageAddress();
}

void checkVersionUpdate(QObject* context, std::function<void(VersionCheckResult)> done)
{
    // done receives every result, Newer or not, after any panel has opened; with no owner, a Newer
    // result still reaches done without a panel.
    requestNewVersion(context, [context, done = std::move(done)](VersionCheckResult result, const VersionInfo& info) {
        if (result == VersionCheckResult::Newer) {
            if (QWidget* owner = panelOwner(context))
                VersionNoticePanel::showFor(owner, info);
        }
        if (done)
            done(result);
    });
}

// ---- VersionNoticePanel

VersionNoticePanel::VersionNoticePanel(QWidget* owner, const VersionInfo& info) : ContentDialog(owner)
{
    setObjectName(QStringLiteral("versionNoticePanel"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("发现新版本 (v ") + info.version + u')');
    title->setObjectName(QStringLiteral("versionTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(AppTheme::strongWeight());
    title->setFont(titleFont);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("versionClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    close->setToolTip(S::current().Cancel());
    connect(close, &QToolButton::clicked, this, [this] { done(Result::None); });
    header->addWidget(title, 1);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto* description = new QPlainTextEdit;
    description->setObjectName(QStringLiteral("versionDescription"));
    description->setReadOnly(true);
    description->setPlainText(info.des);
    description->setMinimumHeight(120);
    layout->addWidget(description, 1);
    setContentWidget(content);

    setPrimaryButtonText(S::current().Cancel() + QStringLiteral("更新"));
    setSecondaryButtonText(info.offersOnlineUpdate() ? QStringLiteral("在线更新") : QString());
    setCloseButtonText(QStringLiteral("网站下载"));
    setDefaultButton(info.offersOnlineUpdate() ? Result::Secondary : Result::Close);
    setClosesOnButton(false);
    connect(this, &ContentDialog::buttonClicked, this, &VersionNoticePanel::onButton);
}

VersionNoticePanel* VersionNoticePanel::showFor(QWidget* owner, const VersionInfo& info)
{
    auto* panel = new VersionNoticePanel(owner, info);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->open();
    closeAfterLifetime(panel);
    return panel;
}

void VersionNoticePanel::onButton(Result which)
{
    switch (which) {
    case Result::Secondary:
        // The update page goes onto the notice panel's parent, because done right below closes and
        // deletes the panel itself.
        if (QWidget* owner = parentWidget())
            VersionUpdatePage::showFor(owner);
        break;
    case Result::Close:
        openDownloadPage();
        break;
    default:
        break;
    }
    // With closing on buttons turned off, this is what closes the panel after each button's
    // action, the primary one included.
    done(which);
}

// ---- VersionUpdatePage

VersionUpdatePage::VersionUpdatePage(QWidget* owner)
    : ContentDialog(owner), m_update(new OnlineUpdate(this)), m_bar(new ProgressBar)
{
    setObjectName(QStringLiteral("versionUpdatePage"));
    m_bar->setObjectName(QStringLiteral("versionProgress"));
    m_bar->setRange(0, 100);
    setContentWidget(m_bar);
    setPrimaryButtonText(QStringLiteral("取消更新"));
    setSecondaryButtonText(QStringLiteral("网站下载"));
    setClosesOnButton(false);
    // Only cancelling closes the page; the download button opens the web page and leaves the
    // update running.
    connect(this, &ContentDialog::buttonClicked, this, [this](Result which) {
        if (which == Result::Primary) {
            m_update->cancel();
            done(which);
        } else if (which == Result::Secondary) {
            openDownloadPage();
        }
    });
    connect(m_update, &OnlineUpdate::changed, this, &VersionUpdatePage::rebuild);
    connect(m_update, &OnlineUpdate::exitRequested, this, [] { closeApp(); });
    rebuild();
}

VersionUpdatePage* VersionUpdatePage::showFor(QWidget* owner)
{
    auto* page = new VersionUpdatePage(owner);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->open();
    closeAfterLifetime(page);
    // Started from the event loop, so open() has returned before the first change signal; rebuild
    // has already drawn the starting state.
    QTimer::singleShot(1, page->m_update, &OnlineUpdate::start);
    return page;
}

void VersionUpdatePage::rebuild()
{
    // Without a download address, the title points the user to the web download instead and the
    // bar is hidden.
    setTitle(m_update->addressFound()
                 ? m_update->statusText()
                 : QStringLiteral("下载链接获取失败，请点击【设置】->【检查更新】 使用【网页下载】更新"));
    m_bar->setVisible(m_update->addressFound());
    m_bar->setValue(m_update->progress());
}

} // namespace zorvu::app
