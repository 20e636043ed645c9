/*
 * Builds a share page filtered by category. A stacked widget switches from a loading view to a
 * navigation view that holds the toolbar and the family's table. Categories come from the spec's
 * fetch function, and the first answer loads the menu and triggers the first restart. Toolbar
 * edits, menu taps, the strip closing and settled resizes all lead into restart. The last two go
 * through a single-shot timer. restart emits restartRequested only once the categories are loaded.
 */
#include "sharing/share_category_page.h"

#include "core/account/login_state.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/text/text_helpers.h"
#include "sharing/share_card_table.h"
#include "ui/app_theme.h"
#include "ui/icons.h"
#include "ui/navigation_view.h"
#include "ui/promo_views.h"

#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zorvu {

namespace {

const QString kCategoryLoading = QStringLiteral("正在加载中...");

// A relative path of plain segments: no "..", no absolute path, drive, backslash or
// scheme, nothing a resource lookup could be steered out of ":/assets/" with.
bool isPlainAssetPath(const QString& path)
{
    // Rejecting ':' blocks drive letters, schemes and resource prefixes, and rejecting '\\' blocks
    // Windows separators. So "C:x.png" and "qrc:/x" both fail here.
    if (path.isEmpty() || path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')))
        return false;
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        // Empty segments catch a leading or trailing slash and "a//b", while "." and ".." stop
        // climbing out of ":/assets/". For example, "icons/../x.png" fails on its second segment.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
        for (const QChar c : segment) {
            // Control characters, including DEL, make the path unusable.
            if (c.unicode() < 0x20 || c == QChar(0x7f))
                return false;
        }
    }
    return true;
}

} // namespace

QString categoryIconPath(const QString& icon)
{
    if (!isPlainAssetPath(icon))
        return {};
    const QString path = QStringLiteral(":/assets/") + icon;
    // isFile drops missing entries and directories, and canRead then drops files that are not a
    // readable image format.
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    return reader.canRead() ? path : QString();
}

ShareCategoryPage::ShareCategoryPage(Spec spec, QWidget* parent)
    : QWidget(parent),
      m_spec(std::move(spec)),
      m_toolbar(new ShareToolbar(m_spec.toolbar)),
      m_stages(new QStackedWidget),
      m_menu(new NavigationView),
      m_body(new QWidget),
      m_settle(new QTimer(this))
{
    setObjectName(QStringLiteral("shareCategoryPage"));

    auto* loadingText = new QLabel(kCategoryLoading);
    loadingText->setObjectName(QStringLiteral("shareCategoryLoadingText"));
    // Index 0 is the loading view and index 1 is the menu; showsLoading and the fetch callback
    // depend on this order.
    QWidget* loading = shareEmptyView(loadingText);
    m_stages->addWidget(loading);

    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(m_toolbar);
    m_menu->setObjectName(QStringLiteral("shareCategoryMenu"));
    m_menu->setDisplayMode(PaneDisplayMode::Open);
    m_menu->setOpenPaneWidth(kSideMenuWidth);
    m_menu->setContent(m_body);
    m_stages->addWidget(m_menu);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stages);

    connect(m_menu, &NavigationView::itemTapped, this, [this](int index) {
        // Menu index 0 is the "all" item, and index i maps to m_categories[i - 1]. With three
        // categories, index 2 picks m_categories[1], and anything out of range falls back to
        // category 0.
        if (index <= 0 || index > m_categories.size()) {
            setCategory(0);
            return;
        }
        // An entry whose id is not an integer chooses category 0.
        setCategory(jsonInteger(m_categories.at(index - 1).toObject().value(QStringLiteral("id"))).value_or(0));
    });
    connect(m_toolbar, &ShareToolbar::changed, this, &ShareCategoryPage::restart);
    connect(m_toolbar, &ShareToolbar::signInChanged, this, &ShareCategoryPage::restart);
    connect(m_toolbar, &ShareToolbar::publishClicked, this, [this] {
        if (!tokenUserNotifier().user()) {
            errAlert().add(QStringLiteral("请先登录"));
            return;
        }
        emit publishRequested();
    });
    // The closed strip hands its height to the shell's body a moment later: the table
    // starts over once, at its new height.
    connect(&slideNotifier(), &SlideNotifier::closedChanged, this, [this] {
        // The pending flag forces a restart even if the page size turns out unchanged.
        m_restartPending = true;
        m_settle->start();
    });
    // A drag of the window's edge resizes many times; the table starts over once.
    m_settle->setSingleShot(true);
    m_settle->setInterval(kResizeSettleMs);
    connect(m_settle, &QTimer::timeout, this, [this] {
        // A page the shell keeps out of sight asks nothing; showing it again restarts it.
        if (isVisible() && (m_restartPending || size() != m_restartSize))
            restart();
    });

    rebuildMenu();
    fetchCategories();
}

void ShareCategoryPage::setTable(QWidget* table)
{
    if (m_table)
        m_table->deleteLater();
    m_table = table;
    m_body->layout()->addWidget(table);
}

void ShareCategoryPage::setCategory(qint64 id)
{
    m_categoryId = id;
    markChosen();
    restart();
}

void ShareCategoryPage::restart()
{
    // Before the first category answer the request is dropped, because the fetch callback performs
    // the first restart itself.
    if (!m_loaded)
        return;
    m_restartSize = size();
    m_restartPending = false;
    // Stopping the timer keeps a queued settle from restarting a second time.
    m_settle->stop();
    emit restartRequested();
}

void ShareCategoryPage::refresh()
{
    // Only a fetch that produced no usable category is repeated.
    if (m_failed)
        fetchCategories();
    restart();
}

void ShareCategoryPage::published()
{
    m_toolbar->published();
}

bool ShareCategoryPage::showsLoading() const
{
    return m_stages->currentIndex() == 0;
}

void ShareCategoryPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resizes before the categories arrive are ignored, since restart would drop them anyway.
    if (m_loaded)
        m_settle->start();
}

void ShareCategoryPage::fetchCategories()
{
    // The flag prevents overlapping fetches. A spec with no fetch function never sets m_loaded, so
    // the loading view stays.
    if (m_fetching || !m_spec.fetchCategories)
        return;
    m_fetching = true;
    // The page is passed as the context, so the answer is dropped if the page is gone.
    m_spec.fetchCategories(this, [this](const CategoryListResult& result) {
        m_fetching = false;
        if (result.failed)
            ddErr(QString(), result.error);
        // Any usable category counts; without one the menu asks again when shown again
        // (the cache answers a list it holds without a request).
        QJsonArray categories;
        for (const QJsonValue& entry : result.list) {
            const QJsonObject category = entry.toObject();
            // Only entries with an integer id and a string name reach the menu.
            if (jsonInteger(category.value(QStringLiteral("id"))) && category.value(QStringLiteral("name")).isString())
                categories.append(category);
        }
        m_categories = categories;
        // An answer with no usable category counts as failed, even if the request succeeded, so
        // the next refresh fetches again.
        m_failed = categories.isEmpty();
        const bool first = !m_loaded;
        m_loaded = true;
        rebuildMenu();
        // Later answers also switch to the menu and rebuild it, but only the first one restarts
        // the table.
        m_stages->setCurrentIndex(1);
        if (first)
            restart();
    });
}

void ShareCategoryPage::rebuildMenu()
{
    // The "all" item carries key "0". It uses its shipped picture when categoryIconPath finds one,
    // and the glyph otherwise.
    PaneItem all = PaneItem::item(m_spec.allTitle, QString(), QStringLiteral("0"));
    all.picture = categoryIconPath(m_spec.allIcon);
    if (all.picture.isEmpty())
        all.icon = m_spec.allGlyph;
    QList<PaneItem> items{all};
    for (const QJsonValue& entry : m_categories) {
        const QJsonObject category = entry.toObject();
        PaneItem item = PaneItem::item(category.value(QStringLiteral("name")).toString(), QString(),
                                       QString::number(jsonInteger(category.value(QStringLiteral("id"))).value_or(0)));
        item.picture = categoryIconPath(category.value(QStringLiteral("icon")).toString());
        item.iconSpace = true;
        items << item;
    }
    m_menu->setItems(items);
    markChosen();
}

void ShareCategoryPage::markChosen()
{
    // The mark stays -1 when the chosen id is missing from the menu, which clears the selection.
    // With duplicate ids the last match wins.
    int marked = -1;
    if (m_categoryId == 0) {
        marked = 0;
    } else {
        for (int i = 0; i < m_categories.size(); ++i) {
            if (jsonInteger(m_categories.at(i).toObject().value(QStringLiteral("id"))) == m_categoryId)
                marked = i + 1;
        }
    }
    m_menu->setSelectedIndex(marked);
}

} // namespace zorvu
