/*
 * Builds and runs the row above a share list and keeps the mine, order and search values here.
 * Every change the list must follow goes out as changed(), while publishClicked and signInChanged
 * pass on publish clicks and login changes. rebuildFilters redraws the two filter buttons whenever
 * mine or the login state moves.
 */
#include "sharing/share_toolbar.h"

#include "core/account/login_state.h"
#include "core/log/notices.h"
#include "ui/app_theme.h"
#include "ui/command_bar.h"
#include "ui/drop_down_button.h"
#include "ui/icons.h"
#include "ui/menu_flyout.h"
#include "ui/text_box.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace zorvu {

ShareToolbar::ShareToolbar(const Texts& texts, QWidget* parent)
    : QWidget(parent),
      m_texts(texts),
      m_order(texts.startOrder),
      m_signedIn(tokenUserNotifier().user().has_value()),
      m_filters(new CommandBar),
      m_publish(new QPushButton(icons::icon(QStringLiteral("upload"), AppTheme::textColor()), texts.publishLabel)),
      m_orderButton(new DropDownButton),
      m_search(new TextBox(texts.searchPlaceholder))
{
    setObjectName(QStringLiteral("shareToolbar"));
    setFixedHeight(kHeight);
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(kMargin, 0, kMargin, 0);
    bar->setSpacing(12);
    m_filters->setObjectName(QStringLiteral("shareFilters"));
    bar->addWidget(m_filters, 1, Qt::AlignVCenter);
    m_publish->setObjectName(QStringLiteral("publishShare"));
    m_publish->setCursor(Qt::PointingHandCursor);
    connect(m_publish, &QPushButton::clicked, this, &ShareToolbar::publishClicked);
    bar->addWidget(m_publish, 0, Qt::AlignVCenter);
    m_orderButton->setObjectName(QStringLiteral("shareOrder"));
    // Each menu item captures its own value, so picking it calls setOrder with that value; the
    // title is set only for the entry matching startOrder.
    for (const Order& entry : texts.orders) {
        if (entry.value == m_order)
            m_orderButton->setTitle(entry.label);
        const int value = entry.value;
        connect(m_orderButton->menuFlyout()->addItem(entry.label), &QAction::triggered, this,
                [this, value] { setOrder(value); });
    }
    bar->addWidget(m_orderButton, 0, Qt::AlignVCenter);
    m_search->setObjectName(QStringLiteral("shareSearch"));
    m_search->setFixedWidth(220);
    m_search->setClearButtonEnabled(true);
    // Typing only stores the text. The list starts over on Enter, or at once when the box is
    // emptied (for example by its clear button), so clearing the search shows all rows again.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_searchText = text;
        if (text.isEmpty())
            emit changed();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_searchText = m_search->text();
        emit changed();
    });
    bar->addWidget(m_search, 0, Qt::AlignVCenter);

    connect(&tokenUserNotifier(), &TokenUserNotifier::changed, this, [this] {
        m_signedIn = tokenUserNotifier().user().has_value();
        // The own-shares filter needs a user, so on sign-out it falls back to everyone's (2); the
        // list learns of this through backToAll, not changed().
        const bool backToAll = !m_signedIn && m_mine == 1;
        if (backToAll)
            m_mine = 2;
        rebuildFilters();
        emit signInChanged(backToAll);
    });
    rebuildFilters();
}

void ShareToolbar::setMine(int mine)
{
    m_mine = mine;
    rebuildFilters();
    emit changed();
}

void ShareToolbar::published()
{
    successAlert().add(QStringLiteral("上传成功"));
    // Only the stored text is cleared, not the box, and setMine emits the single changed().
    m_searchText.clear();
    setMine(1);
}

void ShareToolbar::setOrder(int order)
{
    m_order = order;
    for (const Order& entry : m_texts.orders) {
        if (entry.value == order)
            m_orderButton->setTitle(entry.label);
    }
    emit changed();
}

void ShareToolbar::rebuildFilters()
{
    // There are always two items; without a user the second is a blank placeholder, which keeps
    // the all-shares item at index 0.
    QList<CommandBarItem> items{CommandBarItem::button(m_texts.allLabel, QString(), [this] { setMine(2); })};
    if (m_signedIn)
        items << CommandBarItem::button(QStringLiteral("我发布的"), QString(), [this] { setMine(1); });
    else
        items << CommandBarItem::button(QString(), QString());
    m_filters->setPrimaryItems(items);
    const QList<QToolButton*> buttons = m_filters->buttons();
    const QColor active = AppTheme::toolkitAccent(QStringLiteral("Yellow")).normal;
    // mine 2 highlights the first item and any other value the second; the colour rule is appended
    // to the button's style sheet and skipped for a disabled button.
    const int activeIndex = m_mine == 2 ? 0 : 1;
    if (QToolButton* button = buttons.value(activeIndex); button && button->isEnabled())
        button->setStyleSheet(button->styleSheet() + QStringLiteral("QToolButton { color: %1; }").arg(active.name()));
}

} // namespace zorvu
