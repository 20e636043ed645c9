/*
 * Shows the resource list for the selected client version and loads it from the server one page at
 * a time. YellowPageLoader holds the category and the items received so far, posting one request
 * per turn and appending each page's objects. YellowPage listens to its changed signal, builds a
 * card for each item that has no card yet, and asks for more whenever the list is scrolled to the
 * bottom. A card's button either opens the built-in download dialog or sends the address to the
 * browser, depending on the item's download_type. createYellowPage maps a client version to a
 * category and builds the page only when one exists.
 */
#include "customize/yellow_page.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/settings/store.h"
#include "customize/yellow_alert_dialog.h"
#include "customize/pixel_font.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/page.h"
#include "ui/plain_text.h"
#include "ui/web_link.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zorvu {

namespace {

const QString kDescription =
    QStringLiteral("这里会收集适用于当前所选版本的资料，所有资料都是网上收集，和本软件无关，请勿用于商业用途。");
// download_type values: 4 opens the built-in download dialog and 1 shows the address beside the
// name; any other value gets a plain browser button.
constexpr int kBuiltInDownload = 4;
constexpr int kShowsAddress = 1;

// A missing or non-string value gives an empty string.
QString textOf(const QJsonObject& item, const char* key)
{
    const QJsonValue value = item.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// A missing or non-numeric download_type reads as 0.
int downloadType(const QJsonObject& item)
{
    return item.value(QStringLiteral("download_type")).toInt();
}

} // namespace

// Maps the client version to the server's resource category. 0 means the version has none, and
// createYellowPage then builds no page.
int yellowCategory(int clientVersionType)
{
    switch (clientVersionType) {
    case ClientType::V114: case ClientType::V114b: return 20;
    case ClientType::V112: case ClientType::Turtle: return 21;
    case ClientType::V243: return 22;
    case ClientType::V253: return 23;
    case ClientType::V335: return 24;
    case ClientType::V343: return 25;
    default: return 0;
    }
}

const QString YellowPageLoader::kPath = QStringLiteral("api/yellow/page");

YellowPageLoader::YellowPageLoader(int resourceCategory, QObject* parent)
    : QObject(parent), m_category(resourceCategory), m_pages(kPageSize)
{
}

// The paging state is reset and the items are cleared, with a changed signal first. The page
// therefore deletes its cards before the first page of the new category is requested.
void YellowPageLoader::reconfigure(int resourceCategory)
{
    m_pages.restart();
    m_category = resourceCategory;
    m_items.clear();
    emit changed();
    loadMore();
}

void YellowPageLoader::loadMore()
{
    // When takeTurn refuses, no request is posted.
    if (!m_pages.takeTurn())
        return;
    m_pages.post(kPath, {{QStringLiteral("c1_id"), QString::number(m_category)}}, this,
                 [this](const HttpResult& result) { received(result); });
}

void YellowPageLoader::received(const HttpResult& result)
{
    const std::optional<QJsonArray> list = m_pages.read(result);
    // The client has shown and logged a failure; the next scroll to the end retries.
    if (!list)
        return;
    // Entries that are not JSON objects are skipped; the rest are appended after the items already
    // loaded.
    for (const QJsonValue& item : *list) {
        if (item.isObject())
            m_items.append(item.toObject());
    }
    emit changed();
}

// ---------------------------------------------------------------------------------------

YellowPage::YellowPage(int resourceCategory, QWidget* parent)
    : QWidget(parent), m_loader(new YellowPageLoader(resourceCategory, this))
{
    setObjectName(QStringLiteral("yellowPage"));

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(PageHeader::kSideMargin, 0, PageHeader::kSideMargin, 0);
    layout->setSpacing(0);
    auto* description = new QLabel(kDescription);
    description->setObjectName(QStringLiteral("yellowDescription"));
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    description->setCursor(Qt::IBeamCursor);
    layout->addWidget(PageMixin::description(description));

    auto* listBox = new QWidget;
    m_cardList = new QVBoxLayout(listBox);
    m_cardList->setContentsMargins(0, 0, 0, 0);
    m_cardList->setSpacing(0);
    layout->addWidget(listBox);
    layout->addSpacing(20);
    layout->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Vertical scrolling only; the column follows the viewport width because the scroll area
    // resizes its widget.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    m_scroll->setWidget(column);

    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(new PageHeader(S::current().resourceDownload()));
    pageLayout->addWidget(m_scroll, 1);

    connect(m_loader, &YellowPageLoader::changed, this, &YellowPage::syncCards);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Reaching the bottom of the scroll range asks the loader for the next page.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (value == bar->maximum())
            m_loader->loadMore();
    });

    // Requests the first page right away.
    m_loader->loadMore();
}

void YellowPage::setResourceCategory(int resourceCategory)
{
    m_loader->reconfigure(resourceCategory);
}

void YellowPage::syncCards()
{
    const QList<QJsonObject>& items = m_loader->items();
    // There can be fewer items than cards only after a reconfigure has cleared the list, and then
    // every card is deleted. Example: 20 cards and 0 items deletes all 20, and the next page of 20
    // items builds cards 0 to 19.
    if (items.size() < m_cards.size()) {
        qDeleteAll(m_cards);
        m_cards.clear();
    }
    // Items only ever grow between new configurations: the new ones get cards below.
    for (qsizetype i = m_cards.size(); i < items.size(); ++i) {
        QWidget* card = buildCard(items.at(i));
        m_cardList->addWidget(card);
        m_cards.append(card);
    }
}

QWidget* YellowPage::buildCard(const QJsonObject& item)
{
    const int type = downloadType(item);

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap(QStringLiteral("document"), 18, AppTheme::textColor(), devicePixelRatioF()));
    icon->setFixedSize(18, 18);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addSpacing(18);

    auto* name = new QLabel(textOf(item, "name"));
    name->setObjectName(QStringLiteral("yellowItemName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setFont(pixelFont(14));
    // Type 1 splits the free width 2:3 between the name and the address; other types give the name
    // all the free space.
    if (type == kShowsAddress) {
        layout->addWidget(name, 2);
        layout->addSpacing(20);
        // A flat read-only field: selectable, and a long address scrolls instead of pushing
        // the button out of the card.
        auto* address = new QLineEdit(textOf(item, "address"));
        address->setObjectName(QStringLiteral("yellowItemAddress"));
        address->setReadOnly(true);
        address->setFrame(false);
        address->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Cursor at 0 shows the start of a long address.
        address->setCursorPosition(0);
        address->setToolTip(plainToolTip(address->text()));
        address->setFont(pixelFont(14));
        address->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                                   .arg(AppTheme::secondaryTextColor().name()));
        layout->addWidget(address, 3);
        layout->addSpacing(20);
    } else {
        layout->addWidget(name, 1);
        layout->addSpacing(12);
    }

    auto* button = new QPushButton(icons::icon(QStringLiteral("download"), AppTheme::textColor()),
                                   type == kBuiltInDownload ? QStringLiteral("内置下载") : QStringLiteral("点击下载"));
    button->setObjectName(QStringLiteral("yellowItemButton"));
    button->setIconSize(QSize(13, 13));
    button->setFont(pixelFont(13));
    button->setCursor(Qt::PointingHandCursor);
    // The item is copied into the lambda, so the click still has it after the loader's list
    // changes.
    connect(button, &QPushButton::clicked, this, [this, item] { openItem(item); });
    layout->addWidget(button, 0, Qt::AlignVCenter);

    auto* card = new Card(row);
    card->setObjectName(QStringLiteral("yellowCard"));
    card->setBorderVisible(false);
    // The card sits in a box with a 14-pixel top margin, which spaces the cards apart.
    auto* box = new QWidget;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 14, 0, 0);
    boxLayout->addWidget(card);
    return box;
}

void YellowPage::openItem(const QJsonObject& item)
{
    const QString address = textOf(item, "address");
    // Built-in items open the download dialog with a callback that only logs the result; every
    // other item opens its address in the browser.
    if (downloadType(item) == kBuiltInDownload) {
        YellowAlertDialog::showFor(
            this, [](bool value) { dd(value ? QStringLiteral("true") : QStringLiteral("false")); }, address,
            textOf(item, "name"));
        return;
    }
    openWebAddress(address);
}

QWidget* createYellowPage(int clientVersionType, QWidget* parent)
{
    const int category = yellowCategory(clientVersionType);
    // Returns nullptr for versions that have no category.
    return category == 0 ? nullptr : new YellowPage(category, parent);
}

} // namespace zorvu
