#pragma once

#include "core/net/version_check.h"
#include "ui/content_dialog.h"

#include <QPointer>

#include <chrono>
#include <functional>

class QPlainTextEdit;
class QLabel;

namespace zorvu {
class OnlineUpdate;
class ProgressBar;
}

namespace zorvu::app {

// Asks the service for the newest version and, when it is newer than ours, shows the notice
// panel over the main window. context only guards the reply. done (optional) hears the result:
// the settings page leaves its note empty on Failed.
void checkVersionUpdate(QObject* context, std::function<void(VersionCheckResult)> done = {});

// Where "网站下载" leads: the service's zorvu_download_url, else the home page.
QString versionDownloadAddress();

// How long the version panels stay at most (3600 s). Tests shorten it.
std::chrono::milliseconds versionPanelLifetime();
void setVersionPanelLifetime(std::chrono::milliseconds lifetime);

// Describes a newer version and offers the cancel, online-update and web-download actions.
class VersionNoticePanel : public ContentDialog {
    Q_OBJECT
public:
    VersionNoticePanel(QWidget* owner, const VersionInfo& info);

    // Opens with WA_DeleteOnClose over owner.
    static VersionNoticePanel* showFor(QWidget* owner, const VersionInfo& info);

private:
    void onButton(Result which);
};

// The online update: its status as title, a progress bar while an address was found.
class VersionUpdatePage : public ContentDialog {
    Q_OBJECT
public:
    explicit VersionUpdatePage(QWidget* owner);

    static VersionUpdatePage* showFor(QWidget* owner);

    OnlineUpdate* update() const { return m_update; }
    ProgressBar* bar() const { return m_bar; }

private:
    void rebuild();

    OnlineUpdate* m_update;
    ProgressBar* m_bar;
};

} // namespace zorvu::app
