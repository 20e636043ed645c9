/*
 * Builds and runs the settings page: cards for the cache folder, language, font, web links, beta
 * push and version. SettingsPageState mirrors the stored settings; load() reads them and set()
 * writes them back. Each build reloads the state, and each choice updates the state, stores it and
 * passes the change to the theme. A theme change then rebuilds the page through a queued call.
 * Update checks report back through showVersion(), which rewrites the version line from the state.
 */
#include "app/settings_page.h"

#include "app/version_update.h"
#include "core/files/files.h"
#include "core/files/paths.h"
#include "core/l10n/l10n.h"
#include "core/net/built_in.h"
#include "core/net/service_config.h"
#include "core/net/version_check.h"
#include "core/settings/store.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/drop_down_button.h"
#include "ui/icons.h"
#include "ui/menu_flyout.h"
#include "ui/plain_text.h"
#include "ui/toggle_switch.h"
#include "ui/tooltip_placement.h"
#include "ui/web_link.h"

#include <QAction>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zorvu::app {

namespace {

// Vertical gap between the setting cards, in pixels.
constexpr int kSettingsCardGap = 4;

// Note appended to the version when a check finds the running version current; any other result
// leaves no note.
const QString kNoUpdate = QStringLiteral("(无需更新)");

// Plain text, so a stored path or label is shown as written and never read as rich text.
QLabel* plainLabel(const QString& text, TextStyle style = TextStyle::Body)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::textFont(style));
    return label;
}

// Icon and title at the left of a row.
QWidget* rowTitle(const char* icon, const QString& title)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* glyph = new QLabel;
    // The icon is drawn at 20 pixels in the current text colour, at the box's device pixel ratio.
    glyph->setPixmap(icons::pixmap(QString::fromLatin1(icon), 20, AppTheme::textColor(), box->devicePixelRatioF()));
    layout->addWidget(glyph);
    layout->addWidget(plainLabel(title));
    layout->addStretch(1);
    return box;
}

QWidget* controls(std::initializer_list<QWidget*> widgets)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget* w : widgets)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    return box;
}

QPushButton* linkButton(const QString& text, const QString& address, const QString& objectName)
{
    auto* button = new QPushButton(escapeMnemonic(text));
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The tooltip shows the target address, since the button text may be a different label.
    button->setToolTip(plainToolTip(address));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0 2px; background: transparent; }"
                                         "QPushButton:hover { text-decoration: underline; }")
                              .arg(AppTheme::currentAccent().lighter.name()));
    // The address is copied into the lambda; the button is the context, so the connection ends
    // when the button is destroyed.
    QObject::connect(button, &QPushButton::clicked, button, [address] { openWebAddress(address); });
    return button;
}

} // namespace

void SettingsPageState::load()
{
    const Store store = Store::getInstance();
    font = store.string(StoreKeys::font);
    // Only the two known families set a label. Any other stored value, the empty default included,
    // leaves fontLabel as it was, for example the label chosen last on this page.
    if (font == QLatin1String("SimHei"))
        fontLabel = QStringLiteral("操作系统内-黑体");
    else if (font == QLatin1String("Microsoft YaHei"))
        fontLabel = QStringLiteral("操作系统内-微软雅黑");

    language = store.string(StoreKeys::language);
    // Any code other than en or zh, including an empty one, shows the follow-system label.
    if (language == QLatin1String("en"))
        languageLabel = QStringLiteral("english");
    else if (language == QLatin1String("zh"))
        languageLabel = QStringLiteral("中文");
    else
        languageLabel = QStringLiteral("跟随系统");

    // A missing entry reads as 0, which means off.
    enableTestVersion = store.getInt(StoreKeys::enableTestVersion).value_or(0);
    openZorVuAwsProxy = store.getInt(StoreKeys::openZorVuAwsProxy).value_or(0);
    version = getVersion();
    cacheDir = getTemDir();
}

void SettingsPageState::set() const
{
    Store store = Store::getInstance();
    store.setString(StoreKeys::font, font);
    store.setInt(StoreKeys::enableTestVersion, enableTestVersion);
    store.setInt(StoreKeys::openZorVuAwsProxy, openZorVuAwsProxy);
    // Only zh and en are stored as they are; anything else is stored as an empty string, which
    // load() shows as following the system.
    const bool known = language == QLatin1String("zh") || language == QLatin1String("en");
    store.setString(StoreKeys::language, known ? language : QString());
}

SettingsPage::SettingsPage(QWidget* parent) : ScrollablePage(parent)
{
    setObjectName(QStringLiteral("settingsPage"));
    m_state.load();
    // A new language or font redraws the page in it; the frame follows on its own. Queued:
    // the change comes from a menu of the column that the redraw replaces.
    connect(&AppTheme::instance(), &AppTheme::changed, this, [this] {
        // Before the first build there are no widgets to redraw.
        if (!isBuilt())
            return;
        if (m_header)
            m_header->setTitle(S::current().settings());
        // The rebuild runs buildScrollable() again, which reloads the state, so the new language
        // or font label shows.
        rebuild();
    }, Qt::QueuedConnection);
}

QString SettingsPage::configAddress(const char* key)
{
    // A missing or non-string config entry falls back to the built-in home page address.
    const QJsonValue value = serverConfig().value(QLatin1String(key));
    return value.isString() ? value.toString() : builtIn::homePageAddress();
}

QWidget* SettingsPage::buildHeader()
{
    m_header = new PageHeader(S::current().settings());
    return m_header;
}

QList<QWidget*> SettingsPage::buildScrollable()
{
    const S& s = S::current();
    // Every build shows the stored values; the note of a running check stays.
    const QString note = m_state.updateNote;
    m_state.load();
    m_state.updateNote = note;

    auto* cards = new QWidget;
    auto* column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(kSettingsCardGap);

    // Cache folder.
    QLabel* cachePath = plainLabel(m_state.cacheDir);
    cachePath->setObjectName(QStringLiteral("cacheDirText"));
    cachePath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cachePath->setForegroundRole(QPalette::PlaceholderText);
    auto* openCache = new QPushButton(escapeMnemonic(s.Open() + s.cacheDirectory()));
    openCache->setObjectName(QStringLiteral("openCacheDir"));
    // The path is captured as it was at build time, and the folder is opened on a later turn of
    // the event loop, after the click has been handled.
    connect(openCache, &QPushButton::clicked, this, [dir = m_state.cacheDir] {
        QTimer::singleShot(0, [dir] { tryOpenDir(dir); });
    });
    column->addWidget(rowCard(rowTitle("folder", s.cacheDirectory()), controls({cachePath, openCache})));

    // Language.
    auto* language = new DropDownButton(m_state.languageLabel);
    language->setObjectName(QStringLiteral("languagePicker"));
    language->setMenuPlacement(FlyoutPlacement::BottomCenter);
    // Label and code pairs. An empty code means follow the system; chooseLanguage() turns it into
    // no locale.
    const std::pair<QString, QString> languages[] = {
        {QStringLiteral("跟随系统"), QString()},
        {QStringLiteral("中文"), QStringLiteral("zh")},
        {QStringLiteral("english"), QStringLiteral("en")},
    };
    for (const auto& [label, code] : languages) {
        QAction* item = language->menuFlyout()->addItem(label);
        // Label and code are copied into the lambda, because the array only lives for this build.
        connect(item, &QAction::triggered, this, [this, label = label, code = code] { chooseLanguage(code, label); });
    }
    column->addWidget(rowCard(rowTitle("globe", QStringLiteral("设置语言-LANGUAGE")), language));

    // Font.
    auto* font = new DropDownButton(m_state.fontLabel);
    font->setObjectName(QStringLiteral("fontPicker"));
    font->setMenuPlacement(FlyoutPlacement::BottomCenter);
    // Label and family pairs; the empty family is the default font.
    const std::pair<QString, QString> fonts[] = {
        {QStringLiteral("默认字体"), QString()},
        {QStringLiteral("操作系统内-微软雅黑"), QStringLiteral("Microsoft YaHei")},
        {QStringLiteral("操作系统内-黑体"), QStringLiteral("SimHei")},
    };
    for (const auto& [label, family] : fonts) {
        QAction* item = font->menuFlyout()->addItem(label);
        connect(item, &QAction::triggered, this, [this, label = label, family = family] { chooseFont(family, label); });
    }
    column->addWidget(rowCard(rowTitle("font", s.settingsFont()), font));

    // Links.
    column->addWidget(rowCard(rowTitle("document", QStringLiteral("改模型文档")),
                              linkButton(s.Documentation(), configAddress("change_model_book_2"),
                                         QStringLiteral("modelBookLink"))));
    column->addWidget(rowCard(rowTitle("help", s.userGuide()),
                              linkButton(QStringLiteral("打开手册"), configAddress("service_book"),
                                         QStringLiteral("userGuideLink"))));
    // Read once, so the button shows exactly the address it opens.
    const QString home = configAddress("home_page_url");
    column->addWidget(rowCard(rowTitle("home", QStringLiteral("Zorvu主页")),
                              linkButton(home, home, QStringLiteral("homePageLink"))));

    // Beta push.
    QLabel* betaNote = plainLabel(QStringLiteral("开启之后可以收到最新测试版的推送"), TextStyle::Caption);
    betaNote->setObjectName(QStringLiteral("betaNote"));
    betaNote->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::toolkitAccent(QStringLiteral("Yellow")).normal.name()));
    setPlacedTooltip(betaNote,
                     QStringLiteral("选择体验测试版的同学，在打开Zorvu的时候会收到测试版本的推送。"
                                    "测试版本会包含最新的功能，但是新功能的稳定性无法保证"),
                     TooltipPlacement::Above);
    auto* beta = new ToggleSwitch(s.Open(), s.Close());
    beta->setObjectName(QStringLiteral("betaSwitch"));
    // Only the stored value 1 counts as on; any other value shows the switch off.
    beta->setChecked(m_state.enableTestVersion == 1);
    connect(beta, &ToggleSwitch::toggled, this, &SettingsPage::setBeta);
    m_beta = beta;
    column->addWidget(rowCard(rowTitle("lightning", s.betaVersionPush()), controls({betaNote, beta})));

    // Version.
    m_versionText = plainLabel(QString());
    m_versionText->setObjectName(QStringLiteral("versionText"));
    // Fills the new label now. showVersion() does nothing while m_versionText is null, which is
    // the case before the first build.
    showVersion();
    auto* check = new QPushButton(escapeMnemonic(s.checkForUpdates()));
    check->setObjectName(QStringLiteral("checkForUpdates"));
    connect(check, &QPushButton::clicked, this, &SettingsPage::checkForUpdates);
    auto* log = new QPushButton(escapeMnemonic(s.updateLog()));
    log->setObjectName(QStringLiteral("updateLog"));
    connect(log, &QPushButton::clicked, this, [] { openWebAddress(builtIn::updateLogAddress()); });
    column->addWidget(rowCard(rowTitle("info", s.versionInformation()), controls({m_versionText, check, log})));

    return {cards};
}

void SettingsPage::chooseLanguage(const QString& language, const QString& label)
{
    m_state.language = language;
    m_state.languageLabel = label;
    // The choice is stored before the theme changes, because the theme change queues a rebuild
    // that reloads the state from storage.
    m_state.set();
    // The theme switches every text at once and tells the page to redraw.
    AppTheme::instance().setLocale(language.isEmpty() ? std::nullopt : std::optional<QLocale>(QLocale(language)));
}

void SettingsPage::chooseFont(const QString& font, const QString& label)
{
    m_state.font = font;
    m_state.fontLabel = label;
    m_state.set();
    AppTheme::instance().setFont(font);
}

// Stores the switch at once. Turning it on also starts a version check; turning it off stores 0
// and stops there.
void SettingsPage::setBeta(bool on)
{
    m_state.enableTestVersion = on ? 1 : 0;
    m_state.set();
    if (!on)
        return;
    // The old note is cleared and shown first, so a stale result never sits beside a check that is
    // running.
    m_state.updateNote.clear();
    showVersion();
    checkVersionUpdate(this, [this](VersionCheckResult result) {
        // Only a Current result shows kNoUpdate; every other result leaves the note empty. The
        // page is the call's context.
        m_state.updateNote = result == VersionCheckResult::Current ? kNoUpdate : QString();
        showVersion();
    });
}

void SettingsPage::checkForUpdates()
{
    m_state.updateNote.clear();
    showVersion();
    // Same flow as turning the beta switch on: clear the note, show it, then set it from the
    // result.
    checkVersionUpdate(this, [this](VersionCheckResult result) {
        m_state.updateNote = result == VersionCheckResult::Current ? kNoUpdate : QString();
        showVersion();
    });
}

void SettingsPage::showVersion()
{
    // The text is the fixed prefix, the version, a space and the note; with no note, a trailing
    // space remains.
    if (m_versionText)
        m_versionText->setText(QStringLiteral("Zorvu v") + m_state.version + u' ' + m_state.updateNote);
}

} // namespace zorvu::app
