/*
 * Searches the service's realm login log by realm name and shows the matches as cards.
 * RealmLoginLogSearch holds the name, the records gathered so far and the empty-list text, and
 * asks its PagedListReader for one page at a time; each reply appends its records and emits
 * changed(). RealmLoginLogPage passes the typed name into the search and starts a search on Enter
 * or the button. It asks for the next page when the scroll bar reaches its bottom and rebuilds
 * every card on each changed().
 */
#include "launch/realm_login_log_page.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "launch/page_widgets.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// The service path that every page request posts to, with the family number and the realm name as
// fields.
const QString kPath = QStringLiteral("api/velmo/realm_login_log_page");
// Shown under the empty icon until a request has gone out; loadMore then replaces it with
// kNoMatch.
const QString kBeforeFirstSearch = QStringLiteral("请输入服务器名称查询");
const QString kNoMatch = QStringLiteral("未找到匹配记录");

} // namespace

RealmLoginLogSearch::RealmLoginLogSearch(QObject* parent)
    : QObject(parent), m_emptyText(kBeforeFirstSearch), m_pages(kPageSize)
{
}

// Maps the client version type to the family number sent to the service: type 5 gives 60, type 4
// gives 70, type 8 gives 80, and any unlisted type, such as 0 or 9, gives 0.
int RealmLoginLogSearch::familyNumber(int clientVersionType)
{
    switch (clientVersionType) {
    case 1: case 2: case 5: case 6: return 60;
    case 3: case 4: return 70;
    case 7: case 8: return 80;
    default: return 0;
    }
}

void RealmLoginLogSearch::search()
{
    // The reader starts over here, so the loadMore below asks for the first page of the current
    // name.
    m_pages.restart();
    // The old records stay on screen until the new first page arrives: no changed() here.
    m_records.clear();
    loadMore();
}

void RealmLoginLogSearch::loadMore()
{
    // Stays not ready until the next search: scrolling has nothing more to ask for.
    if (!m_pages.takeTurn() || m_realm.isEmpty())
        return;
    // Set before any reply arrives: once a request has been sent, an empty list means the name
    // matched nothing, not that no search ran.
    m_emptyText = kNoMatch;
    // Each page carries the family number of the client version type current at that moment and
    // the stored name; the reply comes back through received on this object.
    m_pages.post(kPath,
                 {{QStringLiteral("version"), QString::number(familyNumber(currentClientVersionType()))},
                  {QStringLiteral("realm"), m_realm}},
                 this, [this](const HttpResult& result) { received(result); });
}

void RealmLoginLogSearch::received(const HttpResult& result)
{
    // Successful replies are logged in full before they are read.
    if (result.ok())
        dd(result.text());
    // When read gives no list, the function returns without touching the records or emitting
    // changed().
    const std::optional<QJsonArray> list = m_pages.read(result);
    if (!list)
        return;
    // Each array item becomes one record; a missing or non-string realm or auth_addr field gives
    // an empty string, as QJsonValue::toString does.
    for (const QJsonValue& item : *list) {
        const QJsonObject record = item.toObject();
        m_records.append({record.value(QStringLiteral("realm")).toString(),
                          record.value(QStringLiteral("auth_addr")).toString()});
    }
    // One changed() per page, after all of its records have been appended.
    emit changed();
}

// ---------------------------------------------------------------------------------------

RealmLoginLogPage::RealmLoginLogPage(QWidget* parent) : QWidget(parent), m_search(new RealmLoginLogSearch(this))
{
    setObjectName(QStringLiteral("realmLoginLogPage"));
    const S& s = S::current();

    // Everything below the header sits in one column inside the scroll area, so the search row
    // scrolls together with the cards.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(PageHeader::kSideMargin, 0, PageHeader::kSideMargin, PageHeader::kSideMargin);
    layout->setSpacing(6);
    layout->addWidget(PageMixin::description(QStringLiteral("通过输入服务器名字（游戏选人界面的服务器名字），查询服务器地址。")));

    auto* searchRow = new QWidget;
    searchRow->setFixedHeight(58);
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(8);
    searchLayout->addStretch(1);
    m_nameBox = new QLineEdit;
    m_nameBox->setObjectName(QStringLiteral("realmNameBox"));
    m_nameBox->setPlaceholderText(QStringLiteral("请输入服务器名称"));
    m_nameBox->setFixedWidth(218);
    searchLayout->addWidget(m_nameBox);
    m_searchButton = pagekit::iconButton(QStringLiteral("search"), QStringLiteral("开始查询"));
    m_searchButton->setObjectName(QStringLiteral("realmSearchButton"));
    m_searchButton->setFixedSize(110, 32);
    searchLayout->addWidget(m_searchButton);
    layout->addWidget(searchRow);

    auto* listBox = new QWidget;
    m_list = new QVBoxLayout(listBox);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(6);
    layout->addWidget(listBox);

    // The empty block holds an icon and the text from emptyText(); rebuildList shows it only while
    // there are no records.
    m_empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(0, 48, 0, 0);
    auto* emptyIcon = new QLabel;
    emptyIcon->setPixmap(icons::pixmap(QStringLiteral("desktop"), 96, AppTheme::secondaryTextColor(), devicePixelRatioF()));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyIcon);
    m_emptyText = new QLabel;
    m_emptyText->setObjectName(QStringLiteral("realmLogEmptyText"));
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setFont(AppTheme::textFont(TextStyle::Subtitle));
    emptyLayout->addWidget(m_emptyText);
    layout->addWidget(m_empty);
    layout->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(column);

    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(new PageHeader(s.ServerAddress() + QStringLiteral("查询")));
    pageLayout->addWidget(m_scroll, 1);

    // Typing only stores the name; a search runs on Enter or the button, and the button searches
    // with the name stored here.
    connect(m_nameBox, &QLineEdit::textChanged, m_search, &RealmLoginLogSearch::setRealm);
    // Enter sets the name again from the box before searching, so the search uses the box's text
    // as it stands.
    connect(m_nameBox, &QLineEdit::returnPressed, m_search, [this] {
        m_search->setRealm(m_nameBox->text());
        m_search->search();
    });
    connect(m_searchButton, &QPushButton::clicked, m_search, &RealmLoginLogSearch::search);
    connect(m_search, &RealmLoginLogSearch::changed, this, &RealmLoginLogPage::rebuildList);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Reaching the bottom of the scroll range asks for the next page; loadMore itself declines
    // while a request is under way, the list is complete or the name is empty.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (value == bar->maximum())
            m_search->loadMore();
    });

    // The name box starts empty, so this call sends nothing; rebuildList then shows the icon and
    // the before-first-search text.
    m_search->loadMore();
    rebuildList();
}

void RealmLoginLogPage::rebuildList()
{
    // All cards are deleted and built again from the full record list on each change, so m_cards
    // matches records() in order.
    qDeleteAll(m_cards);
    m_cards.clear();
    const QList<RealmLoginRecord>& records = m_search->records();
    for (const RealmLoginRecord& record : records) {
        auto* card = new Card;
        card->setObjectName(QStringLiteral("realmLogCard"));
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        QLabel* realm = pagekit::label(record.realm);
        realm->setObjectName(QStringLiteral("realmLogRealm"));
        row->addWidget(realm, 1);
        QLabel* address = pagekit::label(record.authAddr);
        address->setObjectName(QStringLiteral("realmLogAddress"));
        address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(address);
        QPushButton* copy = pagekit::iconButton(QStringLiteral("copy"), QStringLiteral("复制地址"));
        copy->setObjectName(QStringLiteral("realmLogCopy"));
        const QString text = record.authAddr;
        // The address is captured as a copy, so the button still copies its own record's text
        // after later changes to the record list.
        connect(copy, &QPushButton::clicked, this, [text] {
            QGuiApplication::clipboard()->setText(text);
            successAlert().add(QStringLiteral("已复制到剪切板"));
        });
        row->addWidget(copy);
        card->contentLayout()->addLayout(row);
        m_list->addWidget(card);
        m_cards.append(card);
    }
    m_emptyText->setText(m_search->emptyText());
    // The empty block shows only for zero records, with whatever text the search holds at that
    // moment.
    m_empty->setVisible(records.isEmpty());
}

} // namespace zorvu
