/*
 * Builds a full window from the UI kit with Chinese text and saves a screenshot of it. The window
 * has a title bar, a navigation pane and a scrolling page of cards, toggles, progress controls,
 * info bars, an expander and a console, plus toasts and a popup info bar. The test needs the xcb
 * platform and applies the app theme before building anything. It also zeroes the expander and
 * indicator animations so the grab shows their final state. Beyond the saved image, it checks that
 * the fonts hold Chinese glyphs, that the navigation indicator is visible and that the grab covers
 * the whole window.
 */
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/card_highlight.h"
#include "ui/expander.h"
#include "ui/info_bar.h"
#include "ui/member_name.h"
#include "ui/navigation_view.h"
#include "ui/page.h"
#include "ui/progress_bar.h"
#include "ui/progress_ring.h"
#include "ui/toast_host.h"
#include "ui/toggle_switch.h"
#include "ui/window_chrome.h"
#include "ui/icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace zorvu;

namespace {

// Makes a label showing a named icon in white, drawn at the application's device pixel ratio so it
// stays sharp on high-density screens.
QLabel* glyph(const char* name, int size)
{
    auto* label = new QLabel;
    label->setPixmap(icons::pixmap(QString::fromLatin1(name), size, Qt::white, qApp->devicePixelRatio()));
    return label;
}

// A launch page as the client pages build it, with the kit's main controls.
class ShowcasePage : public ScrollablePage {
protected:
    // The header is a page title with a refresh button, carrying an icon, as its action widget.
    QWidget* buildHeader() override
    {
        auto* refresh = new QPushButton(QStringLiteral("刷新插件"));
        refresh->setIcon(icons::icon(QStringLiteral("refresh")));
        return new PageHeader(QStringLiteral("启动游戏"), refresh);
    }

    // Returns the widgets of the scrolling area in order, mixing the page's description and
    // subtitle helpers with cards that wrap rows of controls.
    QList<QWidget*> buildScrollable() override
    {
        QList<QWidget*> list;
        list << description(QStringLiteral("启动游戏之后，默认将账号填充到游戏登录页面账号输入框"));

        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(16);
        rowLayout->addWidget(glyph("folder", 18));
        auto* path = new QLabel(QStringLiteral("客户端路径: D:/游戏/魔兽世界/WoW.exe"));
        // Plain text, so the path is never read as rich text.
        path->setTextFormat(Qt::PlainText);
        rowLayout->addWidget(path, 1);
        // One switch is turned on and one is left at its default, so both states appear in the
        // shot.
        auto* toggle = new ToggleSwitch(QStringLiteral("开启"), QStringLiteral("关闭"));
        toggle->setChecked(true);
        rowLayout->addWidget(toggle);
        auto* off = new ToggleSwitch(QStringLiteral("开启"), QStringLiteral("关闭"));
        rowLayout->addWidget(off);
        list << new Card(row);

        list << subtitle(QStringLiteral("普通功能"));
        auto* progress = new QWidget;
        auto* progressLayout = new QHBoxLayout(progress);
        progressLayout->setContentsMargins(0, 0, 0, 0);
        progressLayout->setSpacing(16);
        auto* ring = new ProgressRing;
        ring->setValue(65);
        // A determinate ring at 65 sits next to a spinning one, followed by a bar at 42.
        auto* spinning = new ProgressRing;
        spinning->setIndeterminate(true);
        auto* bar = new ProgressBar;
        bar->setValue(42);
        bar->setMinimumWidth(260);
        progressLayout->addWidget(ring);
        progressLayout->addWidget(spinning);
        progressLayout->addWidget(bar);
        progressLayout->addWidget(new MemberName(QStringLiteral("暴风城守卫"), QStringLiteral("https://example.org/u/7")));
        // One member name has a link and one has an empty QVariant, so both forms are shown.
        progressLayout->addWidget(new MemberName(QStringLiteral("无主页的玩家"), QVariant()));
        progressLayout->addStretch(1);
        list << new Card(progress);

        list << subtitle(QStringLiteral("提示"));
        // One info bar per severity; the error bar has only a title, to show a bar with an empty
        // message.
        const struct {
            InfoBarSeverity severity;
            const char* title;
            const char* message;
        } bars[] = {
            {InfoBarSeverity::Info, "提示", "部分功能修改之后，需要在【控制台】右侧重启【Velmo代理】"},
            {InfoBarSeverity::Warning, "注意", "客户端版本与服务器不一致"},
            {InfoBarSeverity::Error, "路径设置错误，请选择: 游戏目录\\WoW.exe", ""},
            {InfoBarSeverity::Success, "上传完成", "云端备份已保存"},
        };
        for (const auto& b : bars) {
            auto* info = new InfoBar(QString::fromUtf8(b.title), QString::fromUtf8(b.message), b.severity);
            list << info;
            // A fixed 6-pixel spacer follows each bar to separate it from the next in the list.
            auto* gap = new QWidget;
            gap->setFixedHeight(6);
            list << gap;
        }

        auto* expander = new Expander(QStringLiteral("高级选项"), new QLabel(QStringLiteral("这里是展开后的内容：端口 12146")));
        expander->setLeading(glyph("settings", 16));
        // Expanded up front; since the test sets the animation time to zero, it is drawn fully
        // open.
        expander->setExpanded(true);
        list << subtitle(QStringLiteral("展开面板")) << expander;

        QString console = QStringLiteral("Zorvu v1.0.0\nClientPath=D:/游戏/魔兽世界/WoW.exe\nAccountDataDir=D:/游戏/魔兽世界/WTF\n");
        // Thirty extra lines make the console text long enough to need scrolling, which
        // scrollContentToDown exercises later.
        for (int i = 0; i < 30; ++i)
            console += QStringLiteral("[Velmo代理] 第%1次连接 realm 127.0.0.1:3724 成功\n").arg(i + 1);
        auto* head = new QLabel(QStringLiteral("如果使用中遇到问题，点击右侧的COPY，复制到文本中，然后到问答社区提问"));
        head->setWordWrap(true);
        m_console = new CardHighlight(head, console, QStringLiteral("控制台"), true, 160);
        list << subtitle(QStringLiteral("控制台")) << m_console;
        return list;
    }

public:
    // Kept so the test can scroll the console after the page is shown.
    CardHighlight* m_console = nullptr;
};

} // namespace

class TestControlsRender : public QObject {
    Q_OBJECT
private slots:
    void rendersTheMainControlsWithChineseText();
};

void TestControlsRender::rendersTheMainControlsWithChineseText()
{
    // The test targets the xcb platform and fails at once on any other.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The system accent is captured before the theme is built and applied to the whole
    // application, so every widget made afterwards picks it up.
    AppTheme::captureSystemAccent();
    AppTheme theme(QString(), QStringLiteral("zh"));
    theme.apply(*qApp);
    // Zero durations make the expander and the navigation indicator reach their final state
    // immediately.
    Expander::setAnimationDuration(std::chrono::milliseconds(0));
    NavigationView::setIndicatorDuration(std::chrono::milliseconds(0));

    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("Zorvu"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    new WindowResizer(&window);

    auto* view = new NavigationView;
    auto* drag = new DragArea;
    auto* dragLayout = new QHBoxLayout(drag);
    dragLayout->setContentsMargins(16, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Zorvu - V1.0.0 - 公益测试版 - 经典旧世 - 1.14.2"));
    // Transparent to the mouse, so presses on the title still drag the window.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragLayout->addWidget(title);
    auto* actions = new QWidget;
    auto* actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(0);
    auto* user = HeaderCaptionButton::create(Brightness::Dark, glyph("contact", 14), {});
    user->setFixedHeight(50);
    actionsLayout->addWidget(user);
    actionsLayout->addWidget(new WindowButtons);
    view->setAppBar(drag, actions);

    auto* family = new QPushButton(QStringLiteral("经典旧世"));
    family->setFixedSize(135, 34);
    view->setPaneHeader(family);
    view->setOpenPaneWidth(150);
    // Each row pairs a pane label with an icon name.
    const char* areas[][2] = {{"启动游戏", "play"},    {"修改模型", "brush"},  {"超级宏", "lightning"},
                              {"本地插件", "puzzle"},  {"插件分享", "share"},  {"宏分享", "code"},
                              {"配置分享", "people"},  {"云端备份", "cloud"},  {"资料下载", "download"},
                              {"老板克星", "keyboard"}, {"地址查询", "location"}};
    QList<PaneItem> items;
    for (const auto& area : areas)
        items << PaneItem::item(QString::fromUtf8(area[0]), QString::fromLatin1(area[1]), QString::fromUtf8(area[0]));
    view->setItems(items);
    view->setFooterItems({PaneItem::separator(),
                          PaneItem::item(QStringLiteral("设置"), QStringLiteral("settings"), QStringLiteral("/settings")),
                          PaneItem::link(QStringLiteral("问答社区"), QStringLiteral("help"), QStringLiteral("/wendashequ"),
                                         QStringLiteral("https://example.org/qna")),
                          PaneItem::link(QStringLiteral("使用手册"), QStringLiteral("document"),
                                         QStringLiteral("/shiyongshouche"), QStringLiteral("https://example.org/doc/"))});
    // Selecting the first item gives the indicator something to mark; its visibility is checked
    // below.
    view->setSelectedIndex(0);
    auto* page = new ShowcasePage;
    view->setContent(page);
    layout->addWidget(view);

    window.resize(1280, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The toast host lives on the stack for the rest of the test and shows its toasts over the
    // window.
    ToastHost toasts(&window);
    toasts.showToast(ToastKind::Error, QStringLiteral("无法与Zorvu服务器连接，正在启用备用方案"));
    toasts.showToast(ToastKind::Success, QStringLiteral("设置已保存"));
    InfoBarOptions popup;
    popup.title = QStringLiteral("请输入数字,长度在1-20000之间");
    popup.severity = InfoBarSeverity::Error;
    displayInfoBar(page, popup, InfoBarPlacement::BottomCenter);

    // The waits give the toasts, the popup and the page time to lay out and paint before the
    // console is scrolled and the window is grabbed.
    QTest::qWait(400);
    page->m_console->scrollContentToDown();
    QTest::qWait(100);

    // Chinese text must come from a font that has the glyphs, not boxes.
    QVERIFY(QFontMetrics(title->font()).inFontUcs4(U'启'));
    QVERIFY(QFontMetrics(AppTheme::textFont(TextStyle::Title)).inFontUcs4(U'游'));
    QVERIFY(view->indicator()->isVisible());

    const QImage shot = window.grab().toImage();
    // Dividing by the pixel ratio compares the grab in logical pixels, so at a ratio of 2 a
    // 2560×1800 image still matches 1280×900.
    QCOMPARE(shot.size() / shot.devicePixelRatio(), window.size());
    // The build directory comes from the macro and is joined to the file name by string-literal
    // concatenation.
    const QString path = QStringLiteral(ZORVU_BUILD_DIR "/ui_controls.png");
    QVERIFY(shot.save(path));
    qInfo("saved %s", qPrintable(path));
}

QTEST_MAIN(TestControlsRender)
#include "tst_controls_render.moc"
