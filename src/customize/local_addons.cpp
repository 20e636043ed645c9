/*
 * Builds the local add-ons page: a fixed-height header row (count button, folder buttons, filter
 * box, refresh) above either the add-ons table or a notice that no client path is set. `_load`
 * reads the client path from the Store, shows exactly one of table and notice, and hands the
 * filter to the table. The table reports its row count back through `_editParentAddonsNum`, which
 * feeds the count button through an IntNotifier. Reloads come from two Store counters and from the
 * page being shown again after the application hid it.
 */
#include "customize/local_addons.h"

#include "core/client/client_io.h"
#include "core/files/files.h"
#include "core/files/paths.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/notifier.h"
#include "core/settings/store.h"
#include "customize/know_addons.h"
#include "ui/app_theme.h"
#include "ui/icons.h"
#include "ui/page.h"
#include "ui/text_box.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QHideEvent>
#include <QShowEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zorvu {

namespace {

constexpr int kHeaderHeight = 36;

// Each button is 4 pixels shorter than the 36-pixel header (32), so it fits the fixed-height row;
// the icon takes the theme's text colour.
QPushButton* headerButton(const QString& glyph, const QString& text, const QString& objectName)
{
    auto* button = new QPushButton(icons::icon(glyph, AppTheme::textColor()), text);
    button->setObjectName(objectName);
    button->setFixedHeight(kHeaderHeight - 4);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

LocalAddonsPage::LocalAddonsPage(QWidget* parent)
    : QWidget(parent), m_addonsNumNotifier(new IntNotifier(0, this))
{
    setObjectName(QStringLiteral("localAddonsPage"));
    const S& s = S::current();

    auto* header = new QWidget;
    header->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(_addonsNumValueNotifierBuilder());

    m_openFolder = headerButton(QStringLiteral("folder"), QStringLiteral("打开文件夹"), QStringLiteral("openFolderButton"));
    connect(m_openFolder, &QPushButton::clicked, this, [this] {
        // The path of the last load: the folder the table shows.
        if (m_clientPath.isEmpty()) {
            errAlert().add(QStringLiteral("请先配置对应版本的客户端路径"));
            return;
        }
        // Uses the path stored by the last `_load`, not a fresh Store read, and appends the AddOns
        // subfolder to the client folder.
        tryOpenDir(clientFolder(m_clientPath) + QStringLiteral("/Interface/AddOns"));
    });
    row->addWidget(m_openFolder);

    m_openCache = headerButton(QStringLiteral("folder"), s.Open() + s.cacheDirectory(), QStringLiteral("openCacheButton"));
    // The open is deferred to the next event-loop turn with the application object as context, so
    // it does not depend on the page still existing when it runs.
    connect(m_openCache, &QPushButton::clicked, this,
            [] { QTimer::singleShot(0, QCoreApplication::instance(), [] { tryOpenDir(getTemDir()); }); });
    row->addWidget(m_openCache);

    m_filterBox = new TextBox(QStringLiteral("筛选插件"));
    m_filterBox->setObjectName(QStringLiteral("filterBox"));
    m_filterBox->setClearButtonEnabled(true);
    m_filterBox->setMinimumWidth(160);
    m_filterBox->setMaximumWidth(320);
    // Every change (typing, the clear button) and a submission reload the table.
    connect(m_filterBox, &QLineEdit::textChanged, this, &LocalAddonsPage::setFilter);
    // A submission with unchanged text emits no textChanged, so this applies the filter again and
    // reloads the table anyway.
    connect(m_filterBox, &QLineEdit::returnPressed, this, [this] { setFilter(m_filterBox->text()); });
    row->addWidget(m_filterBox, 1);

    m_refresh = headerButton(QStringLiteral("refresh"), QStringLiteral("刷新插件"), QStringLiteral("refreshButton"));
    // Reloads the table's data without touching the filter.
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_table->refreshData(); });
    row->addWidget(m_refresh);
    row->addStretch(0);

    // The table gets a callback that reports its row count to the count button, plus the filter,
    // which is still empty at construction.
    m_table = new KnowAddonsPage([this](int count) { _editParentAddonsNum(count); }, m_filter);

    // While no client is chosen the page says so, and where to choose one.
    m_noClientPath = new QWidget;
    m_noClientPath->setObjectName(QStringLiteral("noClientPath"));
    auto* noPathLayout = new QVBoxLayout(m_noClientPath);
    noPathLayout->setContentsMargins(0, 48, 0, 0);
    noPathLayout->setSpacing(8);
    auto* noPathTitle = new QLabel(QStringLiteral("未设置游戏路径"));
    noPathTitle->setObjectName(QStringLiteral("noClientPathTitle"));
    noPathTitle->setTextFormat(Qt::PlainText);
    noPathTitle->setFont(AppTheme::textFont(TextStyle::Subtitle));
    noPathTitle->setAlignment(Qt::AlignHCenter);
    m_noClientPathHint = new QLabel(s.addonsNoClientPathHint());
    m_noClientPathHint->setObjectName(QStringLiteral("noClientPathHint"));
    m_noClientPathHint->setTextFormat(Qt::PlainText);
    m_noClientPathHint->setWordWrap(true);
    m_noClientPathHint->setAlignment(Qt::AlignHCenter);
    noPathLayout->addWidget(noPathTitle);
    noPathLayout->addWidget(m_noClientPathHint);
    noPathLayout->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(PageHeader::kSideMargin, 12, PageHeader::kSideMargin, 0);
    layout->setSpacing(8);
    layout->addWidget(header);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_noClientPath, 1);

    // A client-version change always reloads, while a path notification reloads only when the
    // stored path differs from the one shown. That avoids a reload for a notification about the
    // same path.
    _clientVersionTypeCounterListener =
        connect(&Store::clientVersionTypeCounter(), &Counter::notified, this, &LocalAddonsPage::_load);
    // A client chosen (or changed) on another page: the table shows that folder's add-ons.
    connect(&Store::clientPathCounter(), &Counter::notified, this, [this] {
        if (Store::getInstance().getClientPath() != m_clientPath)
            _load();
    });
    // The first load runs before the page is ever shown, so the table or the notice is already
    // chosen.
    _load();
}

LocalAddonsPage::~LocalAddonsPage()
{
    // Only the version-type connection is dropped here; the path-counter connection has `this` as
    // its context.
    disconnect(_clientVersionTypeCounterListener);
}

QWidget* LocalAddonsPage::_addonsNumValueNotifierBuilder()
{
    const S& s = S::current();
    // The initial text uses `m_addonsNum`, which is still 0 here, giving the label text followed
    // by " 0".
    m_count = new QPushButton(s.localAddons() + QLatin1Char(' ') + QString::number(m_addonsNum));
    m_count->setObjectName(QStringLiteral("addonsCount"));
    m_count->setToolTip(s.localAddons());
    m_count->setFlat(true);
    m_count->setFixedHeight(kHeaderHeight - 4);
    m_count->setFont(AppTheme::textFont(TextStyle::BodyStrong));
    // With the button as context the handler ends with it. Each value rebuilds the text from the
    // current localization, e.g. 12 gives the label followed by " 12".
    connect(m_addonsNumNotifier, &IntNotifier::valueChanged, m_count, [this](int value) {
        m_count->setText(S::current().localAddons() + QLatin1Char(' ') + QString::number(value));
    });
    return m_count;
}

void LocalAddonsPage::_editParentAddonsNum(int count)
{
    // Kept for `addonsNum()`; the notifier then redraws the button.
    m_addonsNum = count;
    m_addonsNumNotifier->setValue(count);
}

void LocalAddonsPage::setFilter(const QString& text)
{
    // Stored so `_load` can put the same text back into the box and hand it to the table again.
    m_filter = text;
    m_table->setFilter(m_filter);
}

void LocalAddonsPage::_load()
{
    if (m_filterBox->text() != m_filter) {
        // The blocker stops this programmatic setText from firing textChanged, which would run
        // `setFilter` and reload a second time.
        const QSignalBlocker block(m_filterBox);
        m_filterBox->setText(m_filter);
    }
    m_filterBox->setCursorPosition(int(m_filter.size()));
    m_clientPath = Store::getInstance().getClientPath();
    // Cleared so a show that follows this load does not load again.
    m_hiddenSinceLoad = false;
    // Exactly one of the table and the notice is visible: the notice while the path is empty.
    m_table->setVisible(!m_clientPath.isEmpty());
    m_noClientPath->setVisible(m_clientPath.isEmpty());
    // Handed to the table again even when unchanged, as the last step, after the path and
    // visibility are settled.
    m_table->setFilter(m_filter);
}

void LocalAddonsPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only hides the application makes (non-spontaneous) count. Hides coming from the window
    // system, such as minimizing, do not mark the page.
    if (!event->spontaneous())
        m_hiddenSinceLoad = true;
}

void LocalAddonsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The shell shows the page again: the cached list may have changed meanwhile (an
    // install, a restore), so it is read again.
    if (!event->spontaneous() && m_hiddenSinceLoad)
        _load();
}

} // namespace zorvu
