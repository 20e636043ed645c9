#pragma once

#include "ui/content_dialog.h"

#include <QPixmap>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class QLabel;
class QStackedWidget;
class QTabBar;

namespace zorvu::app {

// Password-free sign-in: the dialog registers a one-time identifier with the service and
// asks every second whether a sign-in for it has been completed elsewhere, by scanning the
// QR code or through the sponsorship site in the browser. It ends by sign-in (true), by
// giving up or by time-out (false); replies that arrive after that are ignored.
class LoginDialog : public ContentDialog {
    Q_OBJECT
public:
    using ResultCallback = std::function<void(bool signedIn)>;

    enum Tab { WeChatTab = 0, AfdianTab = 1 };

    // Ticks that still poll; the next one times out.
    static constexpr int kMaxPolls = 600;

    explicit LoginDialog(QWidget* owner, ResultCallback onResult = {});
    ~LoginDialog() override;

    // Opens a dialog over the owner's window that deletes itself once it has ended.
    static LoginDialog* showModal(QWidget* owner, ResultCallback onResult = {});

    // Opens the dialog, asks for the QR code and starts polling.
    void start();

    void selectTab(int index);
    int selectedTab() const { return m_tab; }
    // Makes a new browser identifier and opens the authorisation page with it.
    void startBrowserSignIn();
    void giveUp();

    QString qrIdentifier() const { return m_qrId; }
    QString browserIdentifier() const { return m_browserId; }
    int browserStep() const { return m_browserStep; }
    int pollCount() const { return m_polls; }
    bool isPolling() const { return m_polling; }
    // True once the service's QR code replaced the loading picture.
    bool hasQrCode() const { return m_hasQrCode; }
    QPixmap qrPicture() const { return m_qrPicture; }

    // The authorisation page with the given identifier as its state.
    static QString browserSignInAddress(const QString& identifier);

    // The tick length, one second unless a test shortens it.
    static std::chrono::milliseconds pollInterval();
    static void setPollInterval(std::chrono::milliseconds interval);

private:
    void requestQrCode();
    void scheduleTick();
    void tick();
    void poll(const QString& identifier, bool fromQrTab);
    void finish(bool signedIn);
    void rebuild();

    ResultCallback m_onResult;
    QPointer<QWidget> m_owner;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_qrLabel = nullptr;
    QLabel* m_afdianText = nullptr;

    QPixmap m_qrPicture;
    QString m_qrId;
    QString m_browserId;
    int m_tab = WeChatTab;
    int m_browserStep = 1;
    int m_polls = 0;
    bool m_hasQrCode = false;
    bool m_polling = false;
    bool m_ended = false;
};

} // namespace zorvu::app
