#include "launch/start60_nav.h"

#include "ui/promo_views.h"

#include "core/client/client_checks.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/settings/store.h"
#include "launch/launch_112.h"
#include "launch/launch_114.h"
#include "launch/launch_turtle.h"
#include "launch/proxy_client_page.h"
#include "launch/section_pages.h"
#include "launch/start112_page.h"
#include "launch/start112_turtle_page.h"
#include "ui/app_theme.h"
#include "ui/drop_down_button.h"
#include "ui/icons.h"
#include "ui/menu_flyout.h"
#include "ui/navigation_view.h"
#include "ui/page.h"
#include "ui/progress_ring.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

constexpr int kTopRowHeight = 40;
constexpr int kLaunchGroupHeight = 38;

// The body of `section` for the level-60 release `type` (1, 2 or 5).
QWidget* sectionBody(int section, int type)
{
    switch (section) {
    case 1:
        if (type == ClientType::V112)
            return new Start112Page;
        if (type == ClientType::Turtle)
            return new Start112TurtlePage;
        return new Start114Page;
    case 2: case 3: case 4: case 6: case 7: case 8: case 9:
        return createSectionPage(section, type);
    default: return new Page404Page;
    }
}

} // namespace

Start60NavPage::Start60NavPage(int section, QWidget* parent) : QWidget(parent), m_section(section)
{
    setObjectName(QStringLiteral("start60NavPage"));
    const S& s = S::current();

    m_pane = new NavigationView;
    m_pane->setObjectName(QStringLiteral("releasePane"));
    m_pane->setDisplayMode(PaneDisplayMode::Top);
    m_pane->setTopPaneHeight(kTopRowHeight);
    m_pane->setFixedHeight(kTopRowHeight);
    m_pane->setItems({
        PaneItem::item(s.CLIENT_VERSION_114(), QString(), QStringLiteral("release114"), [this] { changeRelease(0); }),
        PaneItem::item(s.CLIENT_VERSION_112(), QString(), QStringLiteral("release112"), [this] { changeRelease(1); }),
    });
    for (int i = 0; i < m_pane->selectableCount(); ++i) {
        if (QWidget* item = m_pane->itemWidget(i)) {
            QFont font = item->font();
            font.setPixelSize(14);
            item->setFont(font);
        }
    }

    m_launchGroup = new QWidget;
    m_launchGroup->setObjectName(QStringLiteral("launchGroup"));
    m_launchGroup->setFixedHeight(kLaunchGroupHeight);
    m_launchGroup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* group = new QHBoxLayout(m_launchGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(1);
    m_launch = new QPushButton(icons::icon(QStringLiteral("play"), Qt::white), s.launchGame());
    m_launch->setObjectName(QStringLiteral("launchButton"));
    m_launch->setFixedHeight(kLaunchGroupHeight);
    QFont launchFont(QStringLiteral("Microsoft YaHei"));
    launchFont.setPixelSize(13);
    launchFont.setWeight(QFont::Normal);
    m_launch->setFont(launchFont);
    connect(m_launch, &QPushButton::clicked, this, &Start60NavPage::launch);
    group->addWidget(m_launch);
    m_cacheMenu = new DropDownButton;
    m_cacheMenu->setObjectName(QStringLiteral("cacheMenuButton"));
    m_cacheMenu->setFixedSize(40, kLaunchGroupHeight);
    m_cacheMenu->setMenuPlacement(FlyoutPlacement::BottomRight);
    m_cacheItem = m_cacheMenu->menuFlyout()->addItem(QString());
    connect(m_cacheItem, &QAction::triggered, this, [] { deleteWDB(); });
    group->addWidget(m_cacheMenu);

    m_ring = new ProgressRing;
    m_ring->setObjectName(QStringLiteral("busyRing"));
    m_ring->setIndeterminate(true);
    m_ring->setFixedSize(24, 24);

    auto* top = new QWidget;
    top->setFixedHeight(kTopRowHeight);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 8, 0);
    topRow->setSpacing(8);
    topRow->addWidget(m_pane, 1);
    topRow->addStretch(0);
    topRow->addWidget(m_launchGroup, 0, Qt::AlignVCenter);
    topRow->addWidget(m_ring, 0, Qt::AlignVCenter);

    QWidget* slideSlot = slideBox();

    m_bodyBox = new QWidget;
    m_bodyBox->setObjectName(QStringLiteral("bodyBox"));
    m_bodyBox->setAutoFillBackground(true);
    QPalette ground = m_bodyBox->palette();
    ground.setColor(QPalette::Window, AppTheme::windowColor());
    m_bodyBox->setPalette(ground);
    auto* bodyLayout = new QVBoxLayout(m_bodyBox);
    bodyLayout->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(slideSlot);
    layout->addWidget(m_bodyBox, 1);

    setBody(new QWidget);
    selectTrueWidget();
    refreshTopRow();
}

int Start60NavPage::releasePaneWidth(int windowWidth)
{
    bool chinese = false;
    if (AppTheme::hasInstance()) {
        const std::optional<QLocale> locale = AppTheme::instance().locale();
        chinese = locale && locale->language() == QLocale::Chinese;
    }
    return std::max(0, windowWidth - (chinese ? 289 : 350));
}

void Start60NavPage::selectTrueWidget()
{
    const int type = currentClientVersionType();
    switch (type) {
    case ClientType::V114: m_selectedIndex = 0; break;
    case ClientType::V112: m_selectedIndex = 1; break;
    case ClientType::Turtle: m_selectedIndex = 2; break;
    default: return; // 6 in practice: the shell keeps what it shows
    }
    QWidget* body = sectionBody(m_section, type);
    dd(QStringLiteral("start60_nav"));
    dd(QString::fromLatin1(body->metaObject()->className()));
    setBody(body);
}

void Start60NavPage::changeRelease(int index)
{
    const int type = index == 0 ? ClientType::V114 : index == 1 ? ClientType::V112 : ClientType::Turtle;
    Store::getInstance().setClientVersionTypeQuiet(type);
    selectTrueWidget();
    m_selectedIndex = index;
    refreshTopRow();
}

void Start60NavPage::launch()
{
    switch (currentClientVersionType()) {
    case ClientType::V114: start114Button(busyOnCallback(), busyOffCallback()); break;
    case ClientType::V112: start112Button(busyOnCallback(), busyOffCallback()); break;
    case ClientType::Turtle: start112TurtleButton(busyOnCallback(), busyOffCallback()); break;
    default: break;
    }
}

std::function<void()> Start60NavPage::busyOnCallback()
{
    return busySetter(true);
}

std::function<void()> Start60NavPage::busyOffCallback()
{
    return busySetter(false);
}

std::function<void()> Start60NavPage::busySetter(bool busy)
{
    // A launch outlives its shell: once the shell has gone, its callbacks do nothing.
    QPointer<Start60NavPage> self(this);
    return [self, busy] {
        if (!self)
            return;
        self->m_busy = busy;
        self->refreshTopRow();
    };
}

void Start60NavPage::setBody(QWidget* body)
{
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = body;
    m_bodyBox->layout()->addWidget(body);
}

void Start60NavPage::refreshTopRow()
{
    // Index 2 has no item: nothing is highlighted then.
    m_pane->setSelectedIndex(m_selectedIndex);
    m_cacheItem->setText(currentClientVersionType() == ClientType::V114 ? QStringLiteral("删除Cache缓存")
                                                                         : QStringLiteral("删除WDB缓存"));
    m_launchGroup->setVisible(!m_busy);
    m_ring->setVisible(m_busy);
}

void Start60NavPage::fitReleasePane()
{
    // A cap rather than a fixed width: a fixed one would hold the window at its size.
    m_pane->setMaximumWidth(releasePaneWidth(window()->width()));
}

void Start60NavPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitReleasePane();
}

void Start60NavPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitReleasePane();
}

} // namespace zorvu
