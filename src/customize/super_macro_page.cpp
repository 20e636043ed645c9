/*
 * Builds the super macro information page as one scrolling column: a title, the supported-client
 * text, the line saying how the feature turns on, a banner, a card with the documentation link,
 * and the command list. buildScrollable, the ScrollablePage override, returns that column in
 * display order as a list of widgets made by the file-local helpers, with fixed-height gaps
 * between them. The command texts and the documentation address are static, so they can be read
 * without building a page.
 */
#include "customize/super_macro_page.h"

#include "core/account/login_state.h"
#include "core/l10n/l10n.h"
#include "customize/pixel_font.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/promo_views.h"
#include "ui/web_link.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zorvu {

namespace {

const QString kSupport = QStringLiteral(
    "Zorvu超级宏目前支持全版本 1.14.2(60级) / 1.12.1(60级) / 乌龟服 / 2.4.3(70级) / 2.5.3(80级) / 3.3.5(80级) / "
    "3.4.3(80级) 客户端，可以对原有的宏功能进行增强。目前属于开发测试阶段，命令在逐步增加中");

// Empty fixed-height widget used as vertical spacing, because the column is a list of widgets
// rather than a layout.
QWidget* gap(int height)
{
    auto* spacer = new QWidget;
    spacer->setFixedHeight(height);
    return spacer;
}

// Plain text format keeps the string from being read as rich text, and word wrap lets it break
// across lines inside the column.
QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// "开启方式:" with the condition in the teal accent.
QLabel* switchOnLine()
{
    const QColor teal = AppTheme::toolkitAccent(QStringLiteral("Teal")).light;
    // The condition text is HTML-escaped before it goes into the rich-text span. white-space:pre
    // keeps its leading and trailing blanks, which would otherwise collapse.
    auto* label = new QLabel(QStringLiteral("开启方式:<span style=\"color:%1; white-space:pre\">%2</span>即可")
                                 .arg(teal.name(), QStringLiteral(" 开启【修改模型】功能后，自动开启 ").toHtmlEscaped()));
    label->setObjectName(QStringLiteral("superMacroSwitchOn"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(pixelFont(16));
    return label;
}

QWidget* documentationCard()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap(QStringLiteral("document"), 18, AppTheme::textColor(), row->devicePixelRatioF()));
    icon->setFixedSize(18, 18);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    QLabel* title = plainLabel(QStringLiteral("超级宏文档地址"));
    title->setFont(pixelFont(14));
    layout->addWidget(title, 1);

    auto* link = new QPushButton(S::current().Documentation());
    link->setObjectName(QStringLiteral("superMacroDocumentation"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(pixelFont(14));
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0 2px; background: transparent; }")
                            .arg(AppTheme::toolkitAccent(QStringLiteral("Teal")).lightest.name()));
    // The button is the connection context, so the lambda is dropped together with the button.
    QObject::connect(link, &QPushButton::clicked, link, [] { openWebAddress(SuperMacroPage::documentationLink()); });
    layout->addWidget(link, 0, Qt::AlignVCenter);

    // The whole row becomes the content of a borderless card.
    auto* card = new Card(row);
    card->setObjectName(QStringLiteral("superMacroDocumentationCard"));
    card->setBorderVisible(false);
    return card;
}

} // namespace

SuperMacroPage::SuperMacroPage(QWidget* parent) : ScrollablePage(parent)
{
    setObjectName(QStringLiteral("superMacroPage"));
    build();
    // Nothing on the page depends on the user; a login change only repaints it.
    connect(&tokenUserNotifier(), &TokenUserNotifier::changed, this, qOverload<>(&QWidget::update));
}

QStringList SuperMacroPage::commandLines()
{
    return {
        QStringLiteral("HeathTargetPct 可以通过目标的血量百分比来判断要使用什么技能"),
        QStringLiteral("HeathTargetLost 可以通过目标血量缺口，来判断使用什么法术"),
        QStringLiteral("TargetSpellId 返回当前目标正在读条的技能ID"),
        QStringLiteral("AttackTime1 获取主手武器剩余计时条时间 - 单位毫秒"),
        QStringLiteral("AttackTime2 获取副手武器剩余计时条时间 - 单位毫秒"),
        QStringLiteral("Power 获取自身的能量值"),
        QStringLiteral("PowerTarget 获取目标的能量值"),
        QStringLiteral("Sleep 异步延迟执行"),
        QStringLiteral("更多更详细的方法，请前往文档查看"),
    };
}

QString SuperMacroPage::documentationLink()
{
    return documentationAddress(QStringLiteral("/doc/Zorvu超级宏.html"));
}

QList<QWidget*> SuperMacroPage::buildScrollable()
{
    QList<QWidget*> column{
        PageMixin::subtitle(QStringLiteral("Zorvu超级宏")),
        gap(8),
        PageMixin::description(kSupport),
        gap(4),
        switchOnLine(),
        gap(4),
        new SetBannerPage(QStringLiteral("banner_super_macro")),
        gap(10),
        documentationCard(),
        gap(20),
        PageMixin::subtitle(QStringLiteral("简单介绍 - 更多命令打开文档查看")),
        gap(20),
    };
    // Each command line is followed by an 8-pixel gap, the last one included.
    for (const QString& line : commandLines()) {
        QWidget* text = PageMixin::description(line);
        text->setObjectName(QStringLiteral("superMacroCommand"));
        column << text << gap(8);
    }
    return column;
}

} // namespace zorvu
