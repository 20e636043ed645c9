/*
 * Builds the boss-key page: three lines of description, two cards that each pair a modifier
 * drop-down with a key button for one hotkey, and a list of the windows the boss key hid, each
 * with a restore button. The cards change the HotKey objects that m_come and m_go point at,
 * through ZvKeyboard; the page does not update its own view after such a change. It redraws
 * whenever keyboardConsole notifies: redraw reads the hotkeys back into the row widgets and
 * rebuilds the window list, and it does nothing until the scrollable part is built.
 */
#include "app/boss_breaker_page.h"

#include "app/record_hot_key_dialog.h"
#include "core/l10n/l10n.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/drop_down_button.h"
#include "ui/menu_flyout.h"
#include "ui/plain_text.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu::app {

namespace {

// Gap in pixels between the hotkey cards, also used between the hidden-window cards.
constexpr int kCardGap = 4;

QLabel* plainText(const QString& text, TextStyle style = TextStyle::Body)
{
    auto* label = new QLabel(text);
    // Plain text keeps a window title from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::textFont(style));
    return label;
}

} // namespace

BossBreakerPage::BossBreakerPage(QWidget* parent) : ScrollablePage(parent)
{
    setObjectName(QStringLiteral("bossBreakerPage"));
    // The rows point at the keyboard module's own hotkeys, so redraw can read their current values
    // back.
    m_come.hotKey = &ZvKeyboard::bossComeKey();
    m_go.hotKey = &ZvKeyboard::bossGoKey();
    // Every hide, restore and re-registration; the connection ends with the page.
    connect(&keyboardConsole(), &KeyboardConsole::notified, this, &BossBreakerPage::redraw);
}

QWidget* BossBreakerPage::buildHeader()
{
    return new PageHeader(S::current().bossKiller());
}

QList<QWidget*> BossBreakerPage::buildScrollable()
{
    QList<QWidget*> column{
        description(QStringLiteral("通过键盘快捷键，快速隐藏/显示应用。 突发情况从容面对")),
        description(QStringLiteral(
            "PS:  在任务栏右下角，右键点击Zorvu小图标，点击 \"老板走了\" ，同样也可以还原所有应用")),
        description(QStringLiteral("请注意:  [ 游戏 ESC - 视频设置 - 窗口模式 ] 要勾选。否则隐藏不会生效还会卡住桌面 !!!")),
    };
    auto* cards = new QWidget;
    auto* cardLayout = new QVBoxLayout(cards);
    cardLayout->setContentsMargins(0, 8, 0, 0);
    cardLayout->setSpacing(kCardGap);
    cardLayout->addWidget(hotKeyCard(QStringLiteral("自定义按键 - 隐藏当前窗口"), ZvKeyboard::bossComeKey(),
                                     QStringLiteral("bossComeKey"), m_come));
    cardLayout->addWidget(hotKeyCard(QStringLiteral("自定义按键 - 还原所有窗口"), ZvKeyboard::bossGoKey(),
                                     QStringLiteral("bossGoKey"), m_go));
    cardLayout->addWidget(
        rowCard(plainText(QStringLiteral("以下是你隐藏的窗口列表"), TextStyle::BodyStrong), nullptr));
    auto* windows = new QWidget;
    windows->setObjectName(QStringLiteral("hiddenWindows"));
    auto* layout = new QVBoxLayout(windows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kCardGap);
    cardLayout->addWidget(windows);
    // Kept so that fillWindowList can rebuild only this part; the QPointer goes null if the widget
    // is destroyed.
    m_windows = windows;
    column << cards;
    // This is the first fill; every later fill comes from redraw.
    fillWindowList();
    return column;
}

QWidget* BossBreakerPage::hotKeyCard(const QString& title, HotKey& hotKey, const QString& objectName,
                                     HotKeyRow& row)
{
    auto* modifier = new DropDownButton(ZvKeyboard::getHotKeyModifiersName(hotKey));
    modifier->setObjectName(objectName + QStringLiteral("Modifier"));
    modifier->setMenuPlacement(FlyoutPlacement::BottomCenter);
    // Each entry hands its choice to changeHotKeyModifier; the first entry passes std::nullopt for
    // no modifier.
    const std::pair<QString, std::optional<KeyModifier>> entries[] = {
        {QStringLiteral("无"), std::nullopt},
        {QStringLiteral("alt"), KeyModifier::alt},
        {QStringLiteral("control"), KeyModifier::control},
        {QStringLiteral("shift"), KeyModifier::shift},
    };
    HotKey* target = &hotKey;
    for (const auto& [text, choice] : entries) {
        QAction* item = modifier->menuFlyout()->addItem(text);
        connect(item, &QAction::triggered, this,
                [target, choice = choice] { ZvKeyboard::changeHotKeyModifier(*target, choice); });
    }

    auto* key = new QPushButton(escapeMnemonic(QLatin1StringView(hotKey.key->name)));
    key->setObjectName(objectName + QStringLiteral("Code"));
    key->setMinimumWidth(96);
    connect(key, &QPushButton::clicked, this, [this, target] { recordKey(*target); });

    auto* controls = new QWidget;
    auto* layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(modifier);
    layout->addWidget(plainText(QStringLiteral("+")));
    layout->addWidget(key);

    // Stored so that redraw can retitle the two buttons without rebuilding the card.
    row.modifier = modifier;
    row.key = key;
    return rowCard(plainText(title), controls);
}

void BossBreakerPage::recordKey(HotKey& hotKey)
{
    HotKey* target = &hotKey;
    // The page owns the dialog rather than the button, so a redraw does not end it.
    auto* dialog = new RecordHotKeyDialog(this, [target](const HotKey& recorded) {
        // The modifier is the drop-down's alone.
        ZvKeyboard::changeHotKeyCode(*target, *recorded.key);
    });
    dialog->start();
}

void BossBreakerPage::redraw()
{
    // A notification that comes before the page is built finds nothing to update.
    if (!isBuilt())
        return;
    for (const HotKeyRow* row : {&m_come, &m_go}) {
        if (row->modifier)
            row->modifier->setTitle(ZvKeyboard::getHotKeyModifiersName(*row->hotKey));
        if (row->key)
            row->key->setText(escapeMnemonic(QLatin1StringView(row->hotKey->key->name)));
    }
    fillWindowList();
}

void BossBreakerPage::fillWindowList()
{
    if (!m_windows)
        return;
    QLayout* layout = m_windows->layout();
    // takeAt(0) keeps emptying the layout from the front until it returns null.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Gone from the page at once; deleted later, as its button may be mid-click.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // This deletes only the layout item; the widget itself was passed to deleteLater above.
        delete item;
    }
    for (const Win& win : keyboardConsole().list()) {
        QLabel* title = plainText(win.title);
        title->setWordWrap(true);
        auto* restore = new QPushButton(QStringLiteral("还原"));
        restore->setObjectName(QStringLiteral("restoreWindow"));
        // The window is copied into the lambda, so the button still knows its window after the
        // list is rebuilt.
        connect(restore, &QPushButton::clicked, this, [win] {
            showWinByHWnd(win.hwnd);
            // This card is not removed here; it goes when the list is next rebuilt.
            keyboardConsole().remove(win);
        });
        Card* card = rowCard(title, restore);
        card->setObjectName(QStringLiteral("hiddenWindow"));
        layout->addWidget(card);
        // The layout would show it only on the next event loop turn.
        card->show();
    }
}

} // namespace zorvu::app
