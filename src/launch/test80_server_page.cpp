/*
 * Builds the practice-realm page and the dialog that fetches a member authorization code for its
 * registration. The page shows the realm's logon address with a copy button, an optional notice
 * taken from the service configuration, and buttons that open the registration site and the
 * documentation page. Pressing the code button checks sign-in at that moment; a signed-in user
 * gets a MemberAuthorizationCodeDialog, which opens, posts one request and shows the code, a
 * pending text or a failure text. The code is copied by tapping it or by the primary button, and
 * the dialog deletes itself once finished.
 */
#include "launch/test80_server_page.h"

#include "core/account/login_state.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/built_in.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"
#include "core/net/service_config.h"
#include "launch/page_widgets.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/login_prompt.h"
#include "ui/page.h"
#include "ui/web_link.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// Path posted by start(); the reply's content map is read for an authorization_code string.
const QString kCodePath = QStringLiteral("api/member/authorization_code");
const QString kCopied = QStringLiteral("已复制到剪切板");
const QString kCopyFailed = QStringLiteral("复制失败");

// The lightest shade of the Teal accent, shared by the logon address label and every cyanButton.
QColor cyanText()
{
    return AppTheme::toolkitAccent(QStringLiteral("Teal")).lightest;
}

// Plain-text format keeps any markup in the text from being rendered; a pixelSize of 0 or less
// keeps the default font size.
QLabel* colouredLabel(const QString& text, const QColor& colour, int pixelSize = 0)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    if (pixelSize > 0) {
        QFont f = label->font();
        f.setPixelSize(pixelSize);
        label->setFont(f);
    }
    return label;
}

// A flat text button in the cyan accent, for addresses and links at a card's right end.
QPushButton* cyanButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0 2px; background: transparent; }")
                              .arg(cyanText().name()));
    return button;
}

// A setting card without an icon; an empty hint gives a card with the title alone.
Card* card(const QString& title, const QString& hint, QWidget* trailing)
{
    QList<pagekit::Line> lines;
    if (!hint.isEmpty())
        lines.append({hint});
    return pagekit::settingCard(QString(), title, lines, trailing);
}

} // namespace

MemberAuthorizationCodeDialog::MemberAuthorizationCodeDialog(QWidget* owner) : ContentDialog(owner)
{
    setObjectName(QStringLiteral("memberAuthorizationCodeDialog"));
    setTitle(QStringLiteral("授权码"));

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Starts empty; refresh() at the end of the constructor fills it before the dialog opens.
    m_codeLabel = colouredLabel(QString(), Qt::white, 16);
    m_codeLabel->setObjectName(QStringLiteral("authorizationCode"));
    m_codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_codeLabel->setCursor(Qt::PointingHandCursor);
    m_codeLabel->installEventFilter(this);
    layout->addWidget(m_codeLabel);
    layout->addWidget(pagekit::label(QStringLiteral("Zorvu授权码有效期20分钟，可以重复获取，需要时点击查看即可"), true));
    setContentWidget(content);

    setCloseButtonText(QStringLiteral("取消"));
    setPrimaryButtonText(QStringLiteral("复制并关闭"));
    // The buttons do not close the dialog themselves: the buttonClicked handler below decides, so
    // a failed copy can leave it open.
    setClosesOnButton(false);
    styleFilledButton(button(Result::Close), AppTheme::toolkitAccent(QStringLiteral("Orange")).normal);
    styleFilledButton(button(Result::Primary), AppTheme::toolkitAccent(QStringLiteral("Teal")).normal);
    connect(this, &ContentDialog::buttonClicked, this, [this](Result which) {
        if (which == Result::Close)
            cancel();
        else if (which == Result::Primary)
            copyAndClose();
    });
    refresh();
}

MemberAuthorizationCodeDialog* MemberAuthorizationCodeDialog::showModal(QWidget* owner)
{
    if (!owner)
        return nullptr;
    // Parented to the owner's top-level window; the finished connection deletes it after it
    // closes, so the returned pointer is only good until then.
    auto* dialog = new MemberAuthorizationCodeDialog(owner->window());
    connect(dialog, &ContentDialog::finished, dialog, &QObject::deleteLater);
    dialog->start();
    return dialog;
}

void MemberAuthorizationCodeDialog::start()
{
    open();
    // The dialog is the context: a reply after it has gone is dropped.
    getApiDio().post(kCodePath, RequestBody(), this, [this](const HttpResult& result) {
        // A reply that arrives after done() is ignored, even though the object lives on until
        // deleteLater runs.
        if (!isOpen())
            return;
        const std::optional<HttpMapModel> envelope = readMapReply(result);
        // An unreadable reply changes nothing, so the label keeps its pending text.
        if (!envelope)
            return;
        const QJsonValue code = envelope->content.value(QStringLiteral("authorization_code"));
        // A missing, non-string or empty code counts as failure, e.g. a content map without
        // authorization_code clears m_code, sets m_noCode and shows the failure text.
        if (code.isString() && !code.toString().isEmpty()) {
            m_code = code.toString();
            m_noCode = false;
        } else {
            m_code.clear();
            m_noCode = true;
        }
        refresh();
    });
}

QString MemberAuthorizationCodeDialog::shownText() const
{
    // A fetched code wins over both texts; without one, m_noCode picks the failure text over the
    // pending one.
    if (!m_code.isEmpty())
        return m_code;
    return m_noCode ? QStringLiteral("授权码获取失败") : QStringLiteral("授权码查询中");
}

void MemberAuthorizationCodeDialog::refresh()
{
    m_codeLabel->setText(shownText());
}

bool MemberAuthorizationCodeDialog::copyToClipboard()
{
    // Nothing to copy before the reply or after a failure: an error notice is shown and the caller
    // learns it from the false result.
    if (m_code.isEmpty()) {
        errAlert().add(kCopyFailed);
        return false;
    }
    QGuiApplication::clipboard()->setText(m_code);
    successAlert().add(kCopied);
    return true;
}

void MemberAuthorizationCodeDialog::copyCode()
{
    copyToClipboard();
}

void MemberAuthorizationCodeDialog::cancel()
{
    // Clears the code, then closes with the Close result; finished then triggers the deleteLater
    // set up in showModal().
    m_code.clear();
    done(Result::Close);
}

void MemberAuthorizationCodeDialog::copyAndClose()
{
    // On a failed copy the dialog stays open, since only done() closes it.
    if (!copyToClipboard())
        return;
    m_code.clear();
    done(Result::Primary);
}

bool MemberAuthorizationCodeDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A press and its release on the code make one tap; a drag that selects text is none.
    if (watched == m_codeLabel && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_codePressed = true;
        } else if (m_codePressed) {
            m_codePressed = false;
            // A release after a drag that selected text copies nothing, e.g. press, drag across
            // the code, release leaves the selection to the user.
            if (!m_codeLabel->hasSelectedText())
                copyCode();
        }
    }
    // The filter never consumes an event itself; the result is whatever ContentDialog's filter
    // gives.
    return ContentDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------

Test80ServerPage::Test80ServerPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("test80ServerPage"));
    const S& s = S::current();
    QVBoxLayout* layout = pagekit::scrollingColumn(this);

    layout->addWidget(PageMixin::subtitle(QStringLiteral("公益练习服")));
    layout->addWidget(PageMixin::description(QStringLiteral(
        "练习服完全免费使用，引入了新版客户端内置的【爆炸射击陷阱发射器】【清晰预兆雕文】【清算符文】，出生满级，"
        "设置了大量的商人NPC，可以直接购买各种装备和材料。 开放了一些GM命令方便进行副本测试")));
    // The notice appears only when the config has the key with a non-null value; a value that is
    // not a string shows an empty yellow label.
    const QJsonValue yellow = serverConfig().value(QStringLiteral("test80server_yellow"));
    if (!yellow.isUndefined() && !yellow.isNull()) {
        m_yellow = colouredLabel(yellow.isString() ? yellow.toString() : QString(),
                                 AppTheme::toolkitAccent(QStringLiteral("Yellow")).normal, 14);
        m_yellow->setObjectName(QStringLiteral("test80Yellow"));
        layout->addWidget(PageMixin::description(m_yellow));
    }
    layout->addWidget(pagekit::bannerSlot(QStringLiteral("banner_6")));

    const QString logon = builtIn::practiceRealmLogonAddress();
    QLabel* logonLabel = colouredLabel(logon, cyanText());
    logonLabel->setWordWrap(false);
    logonLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_copyAddress = new QPushButton(s.COPY());
    m_copyAddress->setObjectName(QStringLiteral("copyPracticeAddress"));
    // The address is captured by value, so the button copies the same text the label shows.
    connect(m_copyAddress, &QPushButton::clicked, this, [logon] {
        QGuiApplication::clipboard()->setText(logon);
        successAlert().add(kCopied);
    });
    layout->addWidget(card(QStringLiteral("练习服 - 服务器地址"),
                           QStringLiteral("点击右侧【复制按钮】，然后点击【启动游戏】页签，选择对应的服务器版本，"
                                          "然后在【服务器地址】栏目中设置"),
                           pagekit::trailingRow({logonLabel, m_copyAddress})));

    layout->addWidget(PageMixin::subtitle(QStringLiteral("注册账号")));
    layout->addWidget(PageMixin::description(QStringLiteral("第一步：获取Zorvu授权码，授权码有效期20分钟，可重复获取。")));
    layout->addWidget(PageMixin::description(
        QStringLiteral("第二步：打开练习服注册网站，将 【账号密码】 与 【授权码】 填入页面完成注册。")));

    m_codeButton = new QPushButton(QStringLiteral("获取授权码"));
    m_codeButton->setObjectName(QStringLiteral("authorizationCodeButton"));
    styleFilledButton(m_codeButton, AppTheme::toolkitAccent(QStringLiteral("Purple")).normal);
    connect(m_codeButton, &QPushButton::clicked, this, &Test80ServerPage::requestCode);
    layout->addWidget(card(QStringLiteral("Zorvu授权码"), QString(), m_codeButton));

    const QString registration = builtIn::practiceRealmRegistrationAddress();
    m_registration = cyanButton(registration);
    m_registration->setObjectName(QStringLiteral("practiceRegistration"));
    // The registration address is captured once here, at construction.
    connect(m_registration, &QPushButton::clicked, this, [registration] { openWebAddress(registration); });
    layout->addWidget(card(QStringLiteral("账号注册网站"), QString(), m_registration));

    m_introduction = cyanButton(QStringLiteral("点击打开"));
    m_introduction->setObjectName(QStringLiteral("practiceIntroduction"));
    // The introduction address is built at each click from the current doc-site base.
    connect(m_introduction, &QPushButton::clicked, this, [] { openWebAddress(introductionAddress()); });
    layout->addWidget(card(QStringLiteral("练习服介绍"), QString(), m_introduction));
    layout->addStretch(1);
}

QString Test80ServerPage::introductionAddress()
{
    // Trailing slashes are chopped so the join has a single slash, e.g. a base ending in two
    // slashes loses both before the fixed path is added.
    QString base = builtIn::docSiteAddress();
    while (base.endsWith(u'/'))
        base.chop(1);
    // Percent-encoding spares '/' and '#' so the path and fragment marks stay, while the non-ASCII
    // page name becomes escaped bytes.
    return base + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("/#/docs/练习服"), "/#"));
}

void Test80ServerPage::requestCode()
{
    // Read at the press: a sign-in since the page was built counts at once.
    if (!tokenUserNotifier().user()) {
        errAlert().add(QStringLiteral("需要先登录"));
        // The prompt's callback ignores its result: after signing in, the user presses the button
        // again to get the dialog.
        promptLogin(this, [](bool) { dd(QStringLiteral("第一步")); });
        return;
    }
    // showModal returns null only for a null owner, and this page is passed as the owner.
    MemberAuthorizationCodeDialog::showModal(this);
}

} // namespace zorvu
