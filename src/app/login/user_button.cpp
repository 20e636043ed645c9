/*
 * Builds the title bar's user control from the login state. rebuild tears down the old caption
 * button and makes either a sign-in glyph button or an avatar-and-name button, and it runs again
 * on every change of the login state. Every menu comes from newMenu, which dismisses the previous
 * flyout first, so at most one menu is open at a time. The avatar is fetched over HTTP or HTTPS,
 * shows a placeholder circle until it arrives, and is then clipped to a circle. m_avatarShown and
 * m_avatarPicture cache the last picture, so a rebuild for the same address needs no new fetch.
 */
#include "app/login/user_button.h"

#include "app/login/login_dialog.h"
#include "app/login/member_set_info_dialog.h"
#include "core/account/login_state.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/net/download_caps.h"
#include "core/net/http.h"
#include "ui/app_theme.h"
#include "ui/icons.h"
#include "ui/menu_flyout.h"
#include "ui/picture_fetch.h"
#include "ui/window_chrome.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>

namespace zorvu::app {

namespace {

// Logical pixels; the pixmaps are drawn at this size times the device pixel ratio.
constexpr int kAvatarSize = 20;
// The transfer ends if no data arrives for 20 seconds.
constexpr int kAvatarTimeoutMs = 20000;

QPixmap roundPicture(const QPixmap& source, qreal dpr)
{
    const int side = qRound(kAvatarSize * dpr);
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    p.setClipPath(circle);
    // Expanding scaling makes the shorter side fill the circle and centres the overflow. A 40×20
    // source at dpr 2 (side 40) becomes 80×40 and is drawn from x = -20; the clip path cuts the
    // rest.
    const QPixmap filled = source.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p.drawPixmap((side - filled.width()) / 2, (side - filled.height()) / 2, filled);
    p.end();
    // The pixmap holds side device pixels but reports kAvatarSize logical ones to the label.
    out.setDevicePixelRatio(dpr);
    return out;
}

// Stands in for the avatar until (or unless) the picture arrives.
QPixmap placeholderAvatar(qreal dpr)
{
    const int side = qRound(kAvatarSize * dpr);
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::strokeColor());
    p.drawEllipse(QRectF(0, 0, side, side));
    // The contact icon fills the middle three fifths: at dpr 1 the side is 20, so the icon is 12
    // pixels wide and drawn from (4, 4).
    p.drawPixmap(QRect(side / 5, side / 5, side * 3 / 5, side * 3 / 5),
                 icons::pixmap(QLatin1String(icons::Contact), side * 3 / 5, AppTheme::textColor()));
    p.end();
    out.setDevicePixelRatio(dpr);
    return out;
}

} // namespace

UserButton::UserButton(QWidget* parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("userButton"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Every change of the login state rebuilds the button, including the sign-out started from the
    // user menu.
    connect(&tokenUserNotifier(), &TokenUserNotifier::changed, this, &UserButton::rebuild);
    rebuild();
}

UserButton::~UserButton()
{
    cancelAvatar();
}

void UserButton::cancelAvatar()
{
    // Abandoned: a fetch destroyed before its end reports nothing.
    delete m_avatarFetch.data();
}

QString UserButton::showCaseText()
{
    const S& s = S::current();
    return QStringLiteral("可以在这里") + s.Login() + QStringLiteral("，支持") + s.WeChat() + s.Login();
}

MenuFlyout* UserButton::openMenu() const
{
    // A dismissed flyout may still exist until its deleteLater runs, so isOpen is checked as well
    // as the pointer.
    return m_menu && m_menu->isOpen() ? m_menu.data() : nullptr;
}

void UserButton::rebuild()
{
    // An open menu belongs to the old state's button, so it is dismissed first.
    if (m_menu)
        m_menu->dismiss();
    if (m_button) {
        // The old button is hidden and deleted later rather than at once, since rebuild may run
        // inside a call that began at this button or its menu, such as logout.
        m_layout->removeWidget(m_button);
        m_button->hide();
        m_button->deleteLater();
    }
    // The labels belonged to the old button; they are nulled so that showAvatar and the accessors
    // never reach them.
    m_avatar = nullptr;
    m_name = nullptr;

    const auto& user = tokenUserNotifier().user();
    m_signedIn = user.has_value();
    if (!user) {
        // Signing out drops any fetch in flight and the wanted address, but keeps the cached
        // picture for a later sign-in with the same address.
        cancelAvatar();
        m_avatarAddress.clear();
        auto* glyph = new QLabel;
        glyph->setPixmap(icons::pixmap(QLatin1String(icons::Contact), 14, AppTheme::textColor(), devicePixelRatioF()));
        m_button = HeaderCaptionButton::create(Brightness::Dark, glyph, [this] { openSignInMenu(); }, this);
        m_button->setObjectName(QStringLiteral("userSignInButton"));
    } else {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_avatar = new QLabel;
        m_avatar->setObjectName(QStringLiteral("userAvatar"));
        m_avatar->setFixedSize(kAvatarSize, kAvatarSize);
        m_name = new QLabel;
        m_name->setObjectName(QStringLiteral("userName"));
        // The name comes from the service: never markup.
        m_name->setTextFormat(Qt::PlainText);
        QFont font = m_name->font();
        font.setPointSizeF(12);
        m_name->setFont(font);
        m_name->setText(user->name);
        layout->addSpacing(8);
        layout->addWidget(m_avatar);
        layout->addSpacing(6);
        layout->addWidget(m_name);
        layout->addSpacing(8);
        m_button = HeaderCaptionButton::create(Brightness::Dark, row, [this] { openUserMenu(); }, this);
        m_button->setObjectName(QStringLiteral("userInfoButton"));
        // Called after the labels exist, because loadAvatar writes to m_avatar.
        loadAvatar(user->avatar);
    }
    m_layout->addWidget(m_button);
}

MenuFlyout* UserButton::newMenu()
{
    // The previous flyout is dismissed and scheduled for deletion before the new one is made.
    if (m_menu) {
        m_menu->dismiss();
        m_menu->deleteLater();
    }
    auto* menu = new MenuFlyout(this);
    menu->setDismissWithEsc(true);
    menu->setDismissOnPointerMoveAway(true);
    // A closed flyout deletes itself, which also nulls m_menu through the QPointer.
    connect(menu, &Flyout::closed, menu, &QObject::deleteLater);
    m_menu = menu;
    return menu;
}

void UserButton::openSignInMenu()
{
    emit used();
    MenuFlyout* menu = newMenu();
    menu->setPlacement(FlyoutPlacement::BottomLeft);
    QAction* login = menu->addItem(S::current().Login());
    connect(login, &QAction::triggered, this, [this] {
        // The result callback only logs; the button changes through the login state, not through
        // the dialog's result.
        LoginDialog::showModal(this, [](bool) { dd(QStringLiteral("第一步")); });
    });
    menu->showAt(m_button);
}

void UserButton::openUserMenu()
{
    emit used();
    MenuFlyout* menu = newMenu();
    menu->setPlacement(FlyoutPlacement::BottomRight);
    menu->setMinimumWidth(220);
    QAction* profile = menu->addItem(S::current().EditInformation());
    connect(profile, &QAction::triggered, this, &UserButton::openProfile);
    QAction* logout = menu->addItem(S::current().Logout());
    // The button turns back into the sign-in button when the login state reports it.
    connect(logout, &QAction::triggered, this, [] { tokenUserNotifier().logout(); });
    menu->showAt(m_button);
}

void UserButton::openProfile()
{
    MemberSetInfoDialog::showFor(window());
}

void UserButton::loadAvatar(const QString& address)
{
    m_avatarAddress = address;
    // Same address with a cached picture: the avatar is redrawn from the cache without a request,
    // as after a rebuild for a new name.
    if (m_avatarShown == address && !m_avatarPicture.isNull()) {
        showAvatar();
        return;
    }
    // The placeholder goes up first and any earlier fetch is cancelled, so a late reply for an old
    // address cannot replace the new one.
    m_avatar->setPixmap(placeholderAvatar(devicePixelRatioF()));
    cancelAvatar();
    if (address.isEmpty())
        return;
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // Only valid http and https addresses are fetched; anything else is logged with the address
    // redacted and keeps the placeholder.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        ddErr(QStringLiteral("头像地址不可用"), redactedAddress(url));
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kAvatarTimeoutMs);
    // Made at the first avatar: a signed-out start never needs it.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    auto* fetch = new PictureFetch(m_network, request, DownloadCap::WebPicture, this);
    m_avatarFetch = fetch;
    connect(fetch, &PictureFetch::finished, this, [this, fetch, address, url] {
        // The fetch is still emitting, so it is deleted later; m_avatarFetch is cleared so that
        // cancelAvatar does not delete it as well.
        fetch->deleteLater();
        m_avatarFetch = nullptr;
        // A fetch that went over the cap does not return here, so the log below can name the cap.
        if (fetch->error() != QNetworkReply::NoError && !fetch->tooLarge()) {
            // The error text may repeat the address with its query: log only the kind.
            ddErr(QStringLiteral("头像加载失败"),
                  redactedAddress(url) + QStringLiteral(" (") + QString::number(int(fetch->error())) + QStringLiteral(", ")
                      + QString::number(fetch->status()) + QStringLiteral(")"));
            return;
        }
        const std::optional<QByteArray> body = fetch->takeBody();
        const bool tooLarge = fetch->tooLarge();
        QPixmap picture;
        if (!body || !picture.loadFromData(*body)) {
            ddErr(QStringLiteral("头像加载失败"),
                  redactedAddress(url)
                      + (tooLarge ? QStringLiteral(": larger than %1 bytes").arg(DownloadCap::WebPicture)
                                  : QStringLiteral(": not a picture")));
            return;
        }
        // The picture is cached together with the address it came from.
        m_avatarPicture = picture;
        m_avatarShown = address;
        showAvatar();
    });
}

void UserButton::showAvatar()
{
    // m_avatar is null while signed out, so a picture arriving then is kept but not drawn.
    if (m_avatar && !m_avatarPicture.isNull())
        m_avatar->setPixmap(roundPicture(m_avatarPicture, devicePixelRatioF()));
}

} // namespace zorvu::app
