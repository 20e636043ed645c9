/*
 * A modal sign-in dialog with a WeChat QR tab and a 爱发电 browser tab. start() opens it, asks the
 * service for a QR code under a fresh identifier and starts a timer loop. Each tick posts the
 * visible tab's identifier to the token endpoint until a reply carries a token, which signs the
 * user in. The browser button opens an authorization address whose state is a second identifier,
 * and from then on that identifier is polled on its tab. finish() is the only exit: it marks the
 * dialog ended, stops polling, closes the dialog and reports to the callback at most once, and
 * m_ended makes late replies do nothing.
 */
#include "app/login/login_dialog.h"

#include "core/account/login_state.h"
#include "core/account/token_map_model.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/built_in.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"
#include "core/text/text_helpers.h"
#include "ui/app_theme.h"
#include "ui/info_bar.h"
#include "ui/tab_bar.h"
#include "ui/timer_source.h"
#include "ui/web_link.h"

#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace zorvu::app {

namespace {

constexpr int kPageSize = 400;
constexpr int kPictureSize = 360;
// The panel is 400 + 2 × 24 = 448 px wide, so the 400 px content fits inside the dialog's margins.
constexpr int kBodyMargin = 24;   // the content dialog's own inner margin

// Shared by every dialog; a change affects ticks scheduled after it.
std::chrono::milliseconds g_pollInterval{1000};

const QString kTokenPath = QStringLiteral("/api/afdian/token");
const QString kQrPath = QStringLiteral("/api/wx/create_wx_ewm");

// Shown until the service's QR code arrives, and for good when none comes.
QPixmap loadingPicture()
{
    QPixmap pixmap(354, 339);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(pixmap.width() / 2.0, pixmap.height() / 2.0);
    constexpr int kDots = 12;
    // Twelve dots on a 36 px circle with alpha rising from 40 (i = 0) to 255 (i = 11); integer
    // division gives 59 for i = 1.
    for (int i = 0; i < kDots; ++i) {
        const double angle = 2 * std::numbers::pi * i / kDots;
        const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * 36;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 120, 120, 40 + 215 * i / (kDots - 1)));
        p.drawEllipse(at, 5, 5);
    }
    return pixmap;
}

QString newIdentifier()
{
    // A 36-character UUID text; requestQrCode() keeps only its first 30 characters.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The envelope of a reply; nullopt (logged) when the reply cannot be read.
std::optional<HttpMapModel> readEnvelope(const HttpResult& result)
{
    // On failure this returns nullopt, and callers simply wait for the next tick.
    if (!result.ok()) {
        // The client has shown and logged the failure already.
        ddErr(QStringLiteral("全局错误"), result.details());
        return std::nullopt;
    }
    return readMapReply(result);
}

} // namespace

LoginDialog::LoginDialog(QWidget* owner, ResultCallback onResult)
    : ContentDialog(owner), m_onResult(std::move(onResult)), m_owner(owner), m_qrPicture(loadingPicture())
{
    setObjectName(QStringLiteral("loginDialog"));
    setPanelSize(kPageSize + 2 * kBodyMargin, QSize(kPageSize + 2 * kBodyMargin, 900));

    auto* content = new QWidget;
    content->setFixedWidth(kPageSize);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_tabs = new TabBar;
    m_tabs->setObjectName(QStringLiteral("loginTabs"));
    m_tabs->setDrawBase(false);
    const QColor accent = AppTheme::currentAccent().normal;
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; border: none; color: %1;"
                                         " border-bottom: 2px solid transparent; padding: 6px 14px; font-size: 14px; }"
                                         "QTabBar::tab:hover { color: %2; }"
                                         "QTabBar::tab:selected { color: %2; border-bottom-color: %3; }")
                              .arg(AppTheme::secondaryTextColor().name(), AppTheme::textColor().name(), accent.name()));
    // The tabs are added in the same order as the pages below, because rebuild() uses m_tab as the
    // index into both.
    m_tabs->addTab(S::current().WeChat());
    m_tabs->addTab(QStringLiteral("爱发电"));
    column->addWidget(m_tabs, 0, Qt::AlignLeft);

    m_pages = new QStackedWidget;
    m_pages->setFixedSize(kPageSize, kPageSize);

    m_qrLabel = new QLabel;
    m_qrLabel->setObjectName(QStringLiteral("loginQrCode"));
    m_qrLabel->setAlignment(Qt::AlignCenter);
    m_qrLabel->setFixedSize(kPictureSize, kPictureSize);
    auto* qrPage = new QWidget;
    auto* qrLayout = new QVBoxLayout(qrPage);
    qrLayout->addWidget(m_qrLabel, 0, Qt::AlignCenter);
    m_pages->addWidget(qrPage);

    auto* box = new QFrame;
    box->setFixedSize(kPictureSize, kPictureSize);
    box->setObjectName(QStringLiteral("loginAfdianBox"));
    box->setStyleSheet(QStringLiteral("#loginAfdianBox { border: 1px solid %1; border-radius: 4px; }")
                           .arg(AppTheme::strokeColor().name()));
    m_afdianText = new QLabel;
    m_afdianText->setObjectName(QStringLiteral("loginAfdianText"));
    m_afdianText->setTextFormat(Qt::PlainText);
    m_afdianText->setWordWrap(true);
    m_afdianText->setAlignment(Qt::AlignCenter);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 16, 16, 16);
    boxLayout->addWidget(m_afdianText);
    auto* afdianPage = new QWidget;
    auto* afdianLayout = new QVBoxLayout(afdianPage);
    afdianLayout->addWidget(box, 0, Qt::AlignCenter);
    m_pages->addWidget(afdianPage);

    column->addWidget(m_pages);
    setContentWidget(content);

    setCloseButtonText(QStringLiteral("放弃登录"));
    // The 爱发电 text sends the player to the lower right button.
    setCloseButtonFirst(true);
    setDefaultButton(Result::Primary);
    // The browser button keeps the dialog open; every ending goes through finish().
    setClosesOnButton(false);
    // The primary button starts the browser sign-in; any other button ends the dialog unsigned.
    connect(this, &ContentDialog::buttonClicked, this, [this](Result which) {
        if (which == Result::Primary)
            startBrowserSignIn();
        else
            giveUp();
    });
    // Escape and any other road out end the sign-in too.
    connect(this, &ContentDialog::finished, this, [this] { finish(false); });
    connect(m_tabs, &QTabBar::currentChanged, this, &LoginDialog::selectTab);

    // The first draw shows the loading picture, because no QR code has arrived yet.
    rebuild();
}

LoginDialog::~LoginDialog()
{
    m_polling = false;
}

LoginDialog* LoginDialog::showModal(QWidget* owner, ResultCallback onResult)
{
    // A missing owner is logged, and nothing is created or opened.
    if (!owner) {
        ddErr(QStringLiteral("登录窗口没有所属窗口"));
        return nullptr;
    }
    // The dialog is parented to the owner's top-level window and deleted after it closes.
    auto* dialog = new LoginDialog(owner->window(), std::move(onResult));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->start();
    return dialog;
}

void LoginDialog::start()
{
    // Calls made while polling or after the dialog has ended do nothing.
    if (m_polling || m_ended)
        return;
    open();
    // The QR request goes out first, and the first tick comes one interval later.
    requestQrCode();
    m_polling = true;
    scheduleTick();
}

std::chrono::milliseconds LoginDialog::pollInterval()
{
    return g_pollInterval;
}

void LoginDialog::setPollInterval(std::chrono::milliseconds interval)
{
    g_pollInterval = interval;
}

void LoginDialog::scheduleTick()
{
    TimerSource::current().singleShot(pollInterval(), this, [this] {
        // Clearing m_polling ends the loop: the pending tick returns without scheduling another
        // one.
        if (!m_polling)
            return;
        // The next tick does not wait for this tick's request.
        scheduleTick();
        tick();
    });
}

void LoginDialog::tick()
{
    ++m_polls;
    // Every tick counts, even one with nothing to poll, so the timeout is about kMaxPolls
    // intervals after start().
    if (m_polls > kMaxPolls) {
        InfoBarOptions options;
        options.title = QStringLiteral("登录超时");
        options.severity = InfoBarSeverity::Error;
        options.closable = true;
        // On the window below: the dialog is about to go.
        displayInfoBar(m_owner ? m_owner.data() : parentWidget(), options, InfoBarPlacement::WindowTopCenter,
                       kInfoBarLongDuration);
        finish(false);
        return;
    }
    // Only the visible tab's identifier is polled; the 爱发电 tab polls nothing until the browser has
    // opened.
    if (m_tab == WeChatTab && !m_qrId.isEmpty())
        poll(m_qrId, true);
    else if (m_tab == AfdianTab && !m_browserId.isEmpty())
        poll(m_browserId, false);
}

void LoginDialog::poll(const QString& identifier, bool fromQrTab)
{
    getApiDio().post(kTokenPath, RequestBody::form({{QStringLiteral("uuid"), identifier}}), this,
                     [this, fromQrTab](const HttpResult& result) {
        // A reply to a dialog that has ended must neither sign in again nor close anything.
        if (m_ended)
            return;
        const auto envelope = readEnvelope(result);
        // A non-200 code, an unreadable reply or a null token means the user is not signed in yet;
        // polling goes on.
        if (!envelope || envelope->code != 200)
            return;
        if (isNull(envelope->content.value(QStringLiteral("token"))))
            return;
        QString error;
        const auto user = TokenMapModel::fromJson(envelope->content, &error);
        // A token that cannot be parsed is logged, and polling continues.
        if (!user) {
            ddErr(QString(), error);
            return;
        }
        tokenUserNotifier().loginSuccess(*user);
        // The success notice text depends on the tab that was polled.
        successAlert().add(fromQrTab ? S::current().Login() + S::current().SUCCESS() : QStringLiteral("登录成功"));
        finish(true);
    });
}

void LoginDialog::requestQrCode()
{
    // Each request makes a new identifier, so later polls ask about this QR code only.
    m_qrId = newIdentifier().left(30);
    getApiDio().post(kQrPath, RequestBody::form({{QStringLiteral("uuid"), m_qrId}}), this,
                     [this](const HttpResult& result) {
        if (m_ended)
            return;
        const auto envelope = readEnvelope(result);
        if (!envelope || envelope->code != 200)
            return;
        const QJsonValue ewm = envelope->content.value(QStringLiteral("ewm"));
        // Without a picture the loading image stays in place.
        if (isNull(ewm))
            return;
        if (!ewm.isString()) {
            ddErr(QString(), QStringLiteral("ewm is not a text"));
            return;
        }
        // Strict decoding: any character that is not base64 fails the whole text instead of giving
        // a partial result, and the decoded bytes must still load as an image.
        const auto decoded =
            QByteArray::fromBase64Encoding(ewm.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QPixmap picture;
        if (!decoded || !picture.loadFromData(*decoded)) {
            ddErr(QString(), QStringLiteral("ewm is not a picture"));
            return;
        }
        m_qrPicture = picture;
        m_hasQrCode = true;
        rebuild();
    });
}

QString LoginDialog::browserSignInAddress(const QString& identifier)
{
    const QUrl api(netSettings().primaryApiBase);
    QUrl redirect;
    redirect.setScheme(QStringLiteral("https"));
    // Only the API base's host is kept; its port and path are not part of the redirect, which
    // always uses https.
    redirect.setHost(api.host());
    redirect.setPath(QStringLiteral("/api/afdian/redirect"));
    return builtIn::oauthAuthorizeAddress() + QStringLiteral("?response_type=code&scope=basic&client_id=")
         + QString::fromLatin1(QUrl::toPercentEncoding(builtIn::oauthClientId()))
         + QStringLiteral("&redirect_uri=") + redirect.toString(QUrl::FullyEncoded) + QStringLiteral("&state=")
         + identifier;
}

void LoginDialog::startBrowserSignIn()
{
    if (m_ended)
        return;
    // Every press makes a new identifier, so an earlier browser attempt is no longer polled.
    m_browserId = newIdentifier();
    // Refused schemes and a browser that cannot start are logged there; the dialog stays.
    if (openWebAddress(browserSignInAddress(m_browserId))) {
        // The step moves on only when the browser opened: the text switches to the waiting message
        // and the primary button text is cleared.
        m_browserStep = 2;
        rebuild();
    }
}

void LoginDialog::selectTab(int index)
{
    // Any other index is ignored, and the previous tab stays current.
    if (index != WeChatTab && index != AfdianTab)
        return;
    m_tab = index;
    rebuild();
}

void LoginDialog::giveUp()
{
    finish(false);
}

void LoginDialog::finish(bool signedIn)
{
    if (m_ended)
        return;
    m_ended = true;
    m_polling = false;
    // The callback is moved out and cleared before it runs, so a re-entrant or repeated finish()
    // cannot report twice.
    done(signedIn ? Result::Primary : Result::Close);
    if (m_onResult) {
        const ResultCallback report = std::move(m_onResult);
        m_onResult = nullptr;
        report(signedIn);
    }
}

void LoginDialog::rebuild()
{
    m_qrLabel->setPixmap(m_qrPicture.scaled(kPictureSize, kPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    if (m_tabs->currentIndex() != m_tab) {
        // Blocked so that syncing the tab bar does not call selectTab() again.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_tab);
    }
    m_pages->setCurrentIndex(m_tab);
    // Step 1 shows the instruction; any other step shows the waiting message.
    m_afdianText->setText(m_browserStep == 1
                              ? QStringLiteral("点击右下角按钮，打开网页使用爱发电授权登录")
                              : QStringLiteral("是否已经完成了登录授权？\n\n在授权完成之前，请不要关闭此页面,"
                                               "登录成功之后，Zorvu会自动关闭此窗口"));
    // The primary button is labelled only on the 爱发电 tab before the browser has opened; in every
    // other case its text is empty.
    setPrimaryButtonText(m_browserStep == 1 && m_tab == AfdianTab ? QStringLiteral("打开网页完成爱发电授权")
                                                                   : QString());
}

} // namespace zorvu::app
