#include "launch/family_nav.h"

#include "core/client/client_checks.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/settings/store.h"
#include "launch/section_pages.h"
#include "launch/test80_server_page.h"
#include "ui/app_theme.h"
#include "ui/drop_down_button.h"
#include "ui/icons.h"
#include "ui/menu_flyout.h"
#include "ui/navigation_view.h"
#include "ui/page.h"
#include "ui/progress_ring.h"
#include "ui/promo_views.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

constexpr int kTopRowHeight = 40;
constexpr int kLaunchGroupHeight = 38;
constexpr int kRingLeft = 56;
constexpr int kPracticeRealmSection = 10;

} // namespace

FamilyNavPage::FamilyNavPage(NavFamily family, int section, QWidget* parent)
    : QWidget(parent), m_family(std::move(family)), m_section(section)
{
    setObjectName(m_family.objectName);
    const S& s = S::current();

    m_pane = new NavigationView;
    m_pane->setObjectName(QStringLiteral("releasePane"));
    m_pane->setDisplayMode(PaneDisplayMode::Top);
    m_pane->setTopPaneHeight(kTopRowHeight);
    m_pane->setFixedHeight(kTopRowHeight);
    QList<PaneItem> items;
    for (int i = 0; i < m_family.releases.size(); ++i) {
        const NavRelease& release = m_family.releases.at(i);
        if (!release.label.isEmpty())
            items << PaneItem::item(release.label, QString(), release.itemName, [this, i] { changeRelease(i); });
    }
    m_pane->setItems(items);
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
    // The theme's families follow as fallbacks: where the first is not installed, a lone
    // family would leave the choice to the system, which loads other faces for the same text.
    QFont launchFont = m_launch->font();
    QStringList families = launchFont.families();
    families.removeAll(QStringLiteral("Microsoft YaHei"));
    families.prepend(QStringLiteral("Microsoft YaHei"));
    launchFont.setFamilies(families);
    launchFont.setPixelSize(13);
    launchFont.setWeight(QFont::Normal);
    m_launch->setFont(launchFont);
    connect(m_launch, &QPushButton::clicked, this, &FamilyNavPage::launch);
    group->addWidget(m_launch);
    m_cacheMenu = new DropDownButton;
    m_cacheMenu->setObjectName(QStringLiteral("cacheMenuButton"));
    m_cacheMenu->setFixedSize(40, kLaunchGroupHeight);
    m_cacheMenu->setMenuPlacement(FlyoutPlacement::BottomCenter);
    m_cacheItem = m_cacheMenu->menuFlyout()->addItem(QString());
    connect(m_cacheItem, &QAction::triggered, this, [] { deleteWDB(); });
    group->addWidget(m_cacheMenu);

    // The ring takes the launch group's room, so the row does not shift while a launch runs.
    m_ring = new ProgressRing;
    m_ring->setObjectName(QStringLiteral("busyRing"));
    m_ring->setIndeterminate(true);
    m_ring->setStrokeWidth(4.5);
    m_ring->setFixedSize(24, 24);
    m_ringSlot = new QWidget;
    m_ringSlot->setObjectName(QStringLiteral("busySlot"));
    m_ringSlot->setFixedHeight(kLaunchGroupHeight);
    auto* ringRow = new QHBoxLayout(m_ringSlot);
    ringRow->setContentsMargins(kRingLeft, 0, 0, 0);
    ringRow->addWidget(m_ring, 0, Qt::AlignVCenter);
    ringRow->addStretch(1);

    auto* top = new QWidget;
    top->setFixedHeight(kTopRowHeight);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 8, 0);
    topRow->setSpacing(8);
    topRow->addWidget(m_pane, 1);
    topRow->addStretch(0);
    topRow->addWidget(m_launchGroup, 0, Qt::AlignVCenter);
    topRow->addWidget(m_ringSlot, 0, Qt::AlignVCenter);

    // The strip box follows slideNotifier itself for as long as it lives: closing the strip
    // anywhere hands its 108 to the body at once.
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

int FamilyNavPage::releasePaneWidth(int windowWidth)
{
    bool chinese = false;
    if (AppTheme::hasInstance()) {
        const std::optional<QLocale> locale = AppTheme::instance().locale();
        chinese = locale && locale->language() == QLocale::Chinese;
    }
    return std::max(0, windowWidth - (chinese ? 289 : 350));
}

int FamilyNavPage::releaseIndex(int type) const
{
    for (int i = 0; i < m_family.releases.size(); ++i) {
        if (m_family.releases.at(i).type == type)
            return i;
    }
    return -1;
}

bool FamilyNavPage::isKept(int section) const
{
    switch (section) {
    case 2: case 4: case 6: case 7: case 8: case 9: return true;
    case kPracticeRealmSection: return m_family.practiceRealm;
    default: return false;
    }
}

QWidget* FamilyNavPage::createBody(int type)
{
    switch (m_section) {
    case 1: {
        const NavRelease& release = m_family.releases.at(releaseIndex(type));
        return release.launchPage ? release.launchPage() : new Page404Page;
    }
    case 2: case 3: case 4: case 6: case 7: case 8: case 9:
        return createSectionPage(m_section, type);
    case kPracticeRealmSection:
        if (m_family.practiceRealm)
            return new Test80ServerPage;
        return new Page404Page;
    default: return new Page404Page;
    }
}

QWidget* FamilyNavPage::keptBody(int type)
{
    QPointer<QWidget>& kept = m_kept[type];
    if (!kept) {
        kept = createBody(type);
    } else if (kept != m_body) {
        refreshSectionPage(m_section, kept, type);
    }
    return kept;
}

void FamilyNavPage::selectTrueWidget()
{
    const int type = currentClientVersionType();
    const int index = releaseIndex(type);
    if (index < 0)
        return; // a type of another family (6 in the level-60 family): the shell keeps what it shows
    m_selectedIndex = index;
    QWidget* body = isKept(m_section) ? keptBody(type) : createBody(type);
    dd(m_family.debugLine);
    dd(QString::fromLatin1(body->metaObject()->className()));
    setBody(body);
}

void FamilyNavPage::changeRelease(int index)
{
    if (index < 0 || index >= m_family.releases.size())
        return;
    Store::getInstance().setClientVersionTypeQuiet(m_family.releases.at(index).type);
    selectTrueWidget();
    m_selectedIndex = index;
    refreshTopRow();
}

void FamilyNavPage::launch()
{
    const int index = releaseIndex(currentClientVersionType());
    if (index < 0)
        return;
    if (const LaunchAction action = m_family.releases.at(index).launch)
        action(busyOnCallback(), busyOffCallback());
}

std::function<void()> FamilyNavPage::busyOnCallback()
{
    return busySetter(true);
}

std::function<void()> FamilyNavPage::busyOffCallback()
{
    return busySetter(false);
}

std::function<void()> FamilyNavPage::busySetter(bool busy)
{
    // A launch outlives its shell: once the shell has gone, its callbacks do nothing.
    QPointer<FamilyNavPage> self(this);
    return [self, busy] {
        if (!self)
            return;
        self->m_busy = busy;
        self->refreshTopRow();
    };
}

void FamilyNavPage::setBody(QWidget* body)
{
    if (m_body == body)
        return;
    if (m_body) {
        m_body->hide();
        m_bodyBox->layout()->removeWidget(m_body);
        // A kept page waits hidden in the body box for its release to come back.
        if (!m_kept.values().contains(m_body))
            m_body->deleteLater();
    }
    m_body = body;
    m_bodyBox->layout()->addWidget(body);
    // While the shell is not on screen yet (start-up builds it before the window shows), a
    // new body shows along with it: showing it now would lay it out and measure its text
    // for a width it never has. A kept body was hidden on purpose and must be shown again.
    if (m_bodyBox->isVisible() || body->testAttribute(Qt::WA_WState_ExplicitShowHide))
        body->show();
}

void FamilyNavPage::refreshTopRow()
{
    // Releases without an item come last in the table: their index matches no item, and
    // nothing is highlighted.
    m_pane->setSelectedIndex(m_selectedIndex);
    m_cacheItem->setText(currentClientVersionType() == m_family.cacheType ? QStringLiteral("删除Cache缓存")
                                                                          : QStringLiteral("删除WDB缓存"));
    // Measured now rather than at construction: the theme may have restyled the button since.
    m_ringSlot->setFixedWidth(std::max(m_launchGroup->sizeHint().width(), kRingLeft + m_ring->width()));
    m_launchGroup->setVisible(!m_busy);
    m_ringSlot->setVisible(m_busy);
}

void FamilyNavPage::fitReleasePane()
{
    // A cap rather than a fixed width: a fixed one would hold the window at its size.
    m_pane->setMaximumWidth(releasePaneWidth(window()->width()));
}

void FamilyNavPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitReleasePane();
}

void FamilyNavPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitReleasePane();
}

} // namespace zorvu
