/*
 * Builds the frame around the routed pages and keeps it current. A navigation view holds the
 * draggable title strip with the user and window buttons, the family picker in its pane header,
 * and the page the router builds. rebuild() is the central refresh: it reloads the stored family
 * and title, sizes pane and picker for the theme's language, refills the entries only after a
 * language change, reselects the routed entry and re-places the advertisement. Connection events,
 * theme changes and sign-in changes all call rebuild(), while router changes call showLocation().
 * Once shown, the frame watches its top-level window to store that window's size, and it starts
 * the first-run tour once.
 */
#include "app/home_frame.h"

#include "app/advertisement.h"
#include "app/app_state.h"
#include "app/connection_sequence.h"
#include "app/login/user_button.h"
#include "app/main_window.h"
#include "app/router.h"
#include "app/title_text.h"
#include "app/zv_keyboard.h"
#include "core/account/login_state.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/notifier.h"
#include "core/settings/store.h"
#include "ui/app_theme.h"
#include "ui/drop_down_button.h"
#include "ui/menu_flyout.h"
#include "ui/navigation_view.h"
#include "ui/teaching_tip.h"
#include "ui/toast_host.h"
#include "ui/window_chrome.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

namespace zorvu::app {

namespace {

// The stored showcase value that marks the tour as run: runShowcase() skips when it reads this
// value and writes it as soon as the tour starts.
constexpr qint64 kShowcaseDone = 5;

// True only when the theme has a locale and that locale's language is Chinese; having no locale
// counts as not Chinese.
bool chineseLocale()
{
    const std::optional<QLocale> locale = AppTheme::instance().locale();
    return locale && locale->language() == QLocale::Chinese;
}

} // namespace

MyHomePage::MyHomePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homeFrame"));
    // Runs before any child widget exists, so the client type and short title are already in state
    // when the first rebuild() reads them.
    load();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_nav = new NavigationView(this);
    m_nav->setObjectName(QStringLiteral("Navigation View Key"));
    m_nav->setDisplayMode(PaneDisplayMode::Auto);
    m_nav->setIndicatorStyle(IndicatorStyle::Sticky);
    layout->addWidget(m_nav);

    // Title bar: the text on a strip that moves the window, then user and window buttons.
    auto* drag = new DragArea;
    auto* dragLayout = new QHBoxLayout(drag);
    dragLayout->setContentsMargins(16, 0, 16, 0);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("titleBarText"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragLayout->addWidget(m_title, 0, Qt::AlignVCenter | Qt::AlignLeft);
    dragLayout->addStretch(1);

    auto* actions = new QWidget;
    auto* actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(0);
    auto* userButton = new UserButton(actions);
    m_userButton = userButton;
    actionsLayout->addWidget(m_userButton, 0, Qt::AlignVCenter);
    // Using the user button while its tip shows moves the tour on to the next step.
    connect(userButton, &UserButton::used, this, &MyHomePage::closeSignInTip);
    m_windowButtons = new WindowButtons(actions);
    actionsLayout->addWidget(m_windowButtons, 0, Qt::AlignVCenter);
    m_nav->setAppBar(drag, actions);

    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 6, 8, 6);
    m_picker = new DropDownButton;
    m_picker->setObjectName(QStringLiteral("familyPicker"));
    m_picker->setMenuPlacement(FlyoutPlacement::BottomLeft);
    headerLayout->addWidget(m_picker, 0, Qt::AlignLeft);
    m_nav->setPaneHeader(header);
    // Each menu entry carries its 1-based family number, set in rebuild(), so setFamily() always
    // receives 1, 2 or 3.
    connect(m_picker->menuFlyout(), &MenuFlyout::triggered, this,
            [this](QAction* entry) { setFamily(entry->data().toInt()); });

    m_advertisement = new AdvertisementImage(this);
    m_advertisement->hide();

    m_toasts = new ToastHost(this);
    m_toasts->followNotices();

    m_connection = new ConnectionSequence(this);
    // Both signals lead to a full rebuild(), which ends in updateAdvertisement(), so the
    // advertisement tile follows each newly loaded configuration.
    connect(m_connection, &ConnectionSequence::advertisementChanged, this, &MyHomePage::rebuild);
    connect(m_connection, &ConnectionSequence::connected, this, &MyHomePage::rebuild);

    connect(&router(), &Router::locationChanged, this, &MyHomePage::showLocation);
    connect(&titleCounter(), &IntNotifier::valueChanged, this, &MyHomePage::updateTitle);
    connect(&AppTheme::instance(), &AppTheme::changed, this, &MyHomePage::rebuild);
    // The user button follows sign-in, sign-out and renewal on its own; the frame brings
    // the rest of the title bar along.
    connect(&tokenUserNotifier(), &TokenUserNotifier::changed, this, &MyHomePage::rebuild);
    // Qt calls slots in the order they were connected, so rebuild() has already run when this
    // checks for a user and closes the sign-in tip.
    connect(&tokenUserNotifier(), &TokenUserNotifier::changed, this, [this] {
        if (tokenUserNotifier().user())
            closeSignInTip();
    });

    // The first fill of title, entries and picker, then the routed page; the keyboard registration
    // made here is undone in the destructor.
    rebuild();
    showLocation();
    ZvKeyboard::init();
}

MyHomePage::~MyHomePage()
{
    // Undoes the registrations made by ZvKeyboard::init() in the constructor.
    ZvKeyboard::unregisterAll();
}

QString MyHomePage::titleText() const
{
    return m_title->text();
}

TeachingTipTour* MyHomePage::showcase() const
{
    return m_showcase;
}

int MyHomePage::paneWidth()
{
    // For example, a Chinese locale gives a 150 px pane and a 135 px picker, and any other locale
    // or no locale gives 185 and 170.
    return chineseLocale() ? 150 : 185;
}

int MyHomePage::pickerWidth()
{
    return chineseLocale() ? 135 : 170;
}

void MyHomePage::load()
{
    // Copies the stored family into the current client type that the title, picker and launch code
    // read.
    setCurrentClientVersionType(Store::getInstance().getClientVersionType());
    AppState& app = state();
    app.shortTitle = shortTitleFor(Store::getInstance().string(StoreKeys::language));
    // Only a frame that sits inside another top-level window retitles that window; a frame that is
    // its own window is left as it is.
    if (window() != this)
        window()->setWindowTitle(app.shortTitle);
}

void MyHomePage::updateTitle()
{
    const QString version = appVersionText();
    // The long title goes to app state for other readers, while the title bar shows the text built
    // from the current family and the version.
    state().longTitle = longTitleText(version);
    m_title->setText(titleBarText(currentClientVersionType(), version));
}

void MyHomePage::rebuild()
{
    load();
    updateTitle();

    const S& s = S::current();
    m_nav->setOpenPaneWidth(paneWidth());
    m_picker->setFixedSize(pickerWidth(), kPickerHeight);
    m_picker->setTitle(Store::getInstance().getClientVersionName());
    // Entries and picker menu are rebuilt only when the language differs from the one they were
    // last built in, so a theme or sign-in rebuild keeps the existing items.
    if (m_itemsLanguage != s.language()) {
        m_itemsLanguage = s.language();
        m_nav->setItems(getOriginalItems2());
        m_nav->setFooterItems(getFooterItems2());
        MenuFlyout* menu = m_picker->menuFlyout();
        menu->clear();
        const QStringList families{s.ERA_NAME(), s.TBC_NAME(), s.WLK_NAME()};
        // The first family name gets data 1, the second 2 and the third 3, which is what
        // familyTypeForIndex() receives through setFamily().
        for (int i = 0; i < families.size(); ++i)
            menu->addItem(families[i])->setData(i + 1);
    }
    // Reselected after the items may have been replaced, because a new item list does not carry
    // the old selection.
    m_nav->setSelectedIndex(calculateSelectedIndex(router().location()));
    updateAdvertisement();
}

void MyHomePage::setFamily(int index)
{
    // Stores first; the rebuild() that follows reads the type back through load() and retitles the
    // picker.
    Store::getInstance().setClientVersionType(familyTypeForIndex(index));
    rebuild();
}

void MyHomePage::showLocation()
{
    // When no page is built, the current content stays, but the selection is still synced with the
    // location.
    if (QWidget* page = router().buildCurrentPage())
        m_nav->setContent(page);
    m_nav->setSelectedIndex(calculateSelectedIndex(router().location()));
}

void MyHomePage::updateAdvertisement()
{
    // Without an advertisement the tile is hidden and no placement is computed.
    if (!m_connection->hasAdvertisement()) {
        m_advertisement->hide();
        return;
    }
    m_advertisement->setAdvertisement(m_connection->advertisementImage(), m_connection->advertisementLink());
    placeAdvertisement();
    // Placed now and again after this event loop turn, once the navigation layout has settled.
    QTimer::singleShot(0, this, &MyHomePage::placeAdvertisement);
}

void MyHomePage::placeAdvertisement()
{
    // The tile's place is fixed from the window's bottom edge, but in a low window that lands
    // on navigation entries: then it shrinks into the free band between them, and where even
    // half its size does not fit, it stays hidden so every entry remains reachable.
    using Ad = AdvertisementImage;
    // The band starts from the window bottom minus kBottom down to the top edge, then each entry
    // that overlaps the tile's column narrows it.
    int bottom = height() - Ad::kBottom;
    int top = 0;
    const QRect column(Ad::kLeft, 0, Ad::kWidth, height());
    for (const QRect& area : m_nav->entryAreas(this)) {
        if (!area.intersects(column))
            continue;
        // An entry whose centre lies above the band's bottom pushes the band's top below that
        // entry plus the gap.
        if (area.center().y() < bottom)
            top = qMax(top, area.bottom() + 1 + kAdvertisementGap);
        // An entry that reaches into the band but is centred at or below its bottom pulls the
        // bottom up above that entry, minus the gap.
        if (area.top() < bottom + 1 && area.center().y() >= bottom)
            bottom = area.top() - kAdvertisementGap;
    }
    const int room = bottom - top;
    const bool fits = room >= Ad::kHeight / 2;
    // Worked example with kHeight at 100: a room of 80 gives h = 80, a width of 80% of kWidth, the
    // tile centred in its column and resting on bottom. A room of 40 is under half, so the tile is
    // hidden and keeps its old size.
    const int h = qMin(Ad::kHeight, room);
    if (fits) {
        const int w = Ad::kWidth * h / Ad::kHeight;
        m_advertisement->setFixedSize(w, h);
        m_advertisement->move(Ad::kLeft + (Ad::kWidth - w) / 2, bottom - h);
    }
    // Checked again because resize events call this directly, without updateAdvertisement()'s
    // check.
    m_advertisement->setVisible(fits && m_connection && m_connection->hasAdvertisement());
    if (m_advertisement->isVisible())
        m_advertisement->raise();
}

void MyHomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resizing the frame moves the band, so the tile is placed again, both now and after the
    // layouts settle.
    placeAdvertisement();
    // The pane's inner layouts settle later in this event loop turn.
    QTimer::singleShot(0, this, &MyHomePage::placeAdvertisement);
}

void MyHomePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on every show, because the frame may have moved into a different top-level window since
    // the last one.
    watchWindow();
    // The tour is scheduled on the first show only, even if the frame is hidden and shown again.
    if (!m_showcaseChecked) {
        m_showcaseChecked = true;
        // After the first frame is on screen, so the bubbles find their targets placed.
        QTimer::singleShot(0, this, &MyHomePage::runShowcase);
    }
}

void MyHomePage::watchWindow()
{
    QWidget* top = window();
    // Nothing to do when the frame is its own window or that window is already watched; a new
    // window replaces the old filter.
    if (top == this || top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
    top->setWindowTitle(state().shortTitle);
}

bool MyHomePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) {
        // Each resize schedules its own store, so a drag stores once per resize event, and the
        // QPointer check covers a window destroyed before the timer fires.
        QTimer::singleShot(1, this, [this] {
            if (!m_watchedWindow)
                return;
            // A size the screen cannot hold would open the next start off the screen.
            const QSize size = storableSize(m_watchedWindow);
            Store store = Store::getInstance();
            store.setAppWidth(size.width());
            store.setAppHeight(size.height());
            emit windowSizeStored(size);
        });
    }
    // The event is never consumed; the watched window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// The sign-in tip stands over the title bar's neighbours; once what it points at has been
// used it has said its piece, and the tour goes on.
void MyHomePage::closeSignInTip()
{
    // Does nothing unless the tour is running and its current tip points at the user button, so
    // sign-in changes and button use leave other steps untouched.
    if (m_showcase && m_showcase->isRunning() && m_showcase->currentTip()
        && m_showcase->currentTip()->target() == m_userButton)
        m_showcase->next();
}

void MyHomePage::runShowcase()
{
    Store store = Store::getInstance();
    // A missing value reads as 0, which is not the done value, so a first run shows the tour;
    // after that it never shows again.
    if (store.getInt(StoreKeys::showCase).value_or(0) == kShowcaseDone)
        return;
    // The tour is a child of the frame; m_showcase is a QPointer and becomes null if the tour is
    // deleted.
    auto* tour = new TeachingTipTour(this);
    tour->addStep(m_picker, QString::fromLatin1(showCaseOneKey),
                  QStringLiteral("在这里选择总体的游戏版本，具体不同的子版本在横向菜单选择"));
    // The steps run in this order: family picker, user button, window buttons.
    tour->addStep(m_userButton, QString::fromLatin1(showCaseTwoKey), UserButton::showCaseText());
    tour->addStep(m_windowButtons, QString::fromLatin1(showCaseThreeKey),
                  QStringLiteral("点击关闭并不是真的退出Zorvu了，而是收到右下角小图标区域了"));
    connect(tour, &TeachingTipTour::stepStarted, this, [this](int index, const QString& key) {
        dd(QStringLiteral("onStart: %1, %2").arg(index).arg(key));
        // A user who signed in meanwhile needs no tip on where to sign in.
        if (tokenUserNotifier().user())
            QTimer::singleShot(0, this, &MyHomePage::closeSignInTip);
    });
    connect(tour, &TeachingTipTour::stepCompleted, this, [](int index, const QString& key) {
        dd(QStringLiteral("onComplete: %1, %2").arg(index).arg(key));
    });
    m_showcase = tour;
    tour->start();
    // Marked done right after starting, so a tour closed halfway or cut short by exit is not shown
    // again.
    store.setInt(StoreKeys::showCase, kShowcaseDone);
}

} // namespace zorvu::app
