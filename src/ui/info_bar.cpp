/*
 * Shows a rounded notice bar with a severity icon, a title, an optional message, an optional
 * action widget and an optional close cross, and places such bars in a NoticeStack over a page or
 * window. Setters that change what sits where (long form, closability, action, title wrapping)
 * call relayout(), which throws away both layouts and builds them again. Setters that change
 * colours call restyle(), which redraws the icon pixmaps and palette. paintEvent() draws the
 * background itself, and sizeHint() adds up the one-line width from the same margins relayout()
 * uses, so the two must change together. The close cross only emits closeRequested();
 * displayInfoBar() wires that to removal from its stack.
 */
#include "ui/info_bar.h"

#include "ui/icons.h"
#include "ui/notice_stack.h"
#include "ui/wrapping_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace zorvu {

namespace {

// Info and any value outside the enum fall through to the info glyph.
QString glyphFor(InfoBarSeverity severity)
{
    switch (severity) {
    case InfoBarSeverity::Warning: return QString::fromLatin1(icons::Warning);
    case InfoBarSeverity::Error: return QString::fromLatin1(icons::ErrorBadge);
    case InfoBarSeverity::Success: return QString::fromLatin1(icons::Completed);
    case InfoBarSeverity::Info: break;
    }
    return QString::fromLatin1(icons::Info);
}

constexpr int kInfoIconSize = 18;
constexpr char kTitleName[] = "infoBarTitle";

// Plain text with mouse selection, so the title can be copied and is never read as markup.
QLabel* makeOneLineTitle(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setObjectName(QLatin1String(kTitleName));
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::textFont(TextStyle::BodyStrong));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

InfoBar::InfoBar(const QString& title, const QString& message, InfoBarSeverity severity, QWidget* parent)
    : QFrame(parent), m_severity(severity)
{
    setObjectName(QStringLiteral("infoBar"));
    // Qt's styled background stays off because paintEvent() draws the rounded fill and border.
    setAttribute(Qt::WA_StyledBackground, false);

    m_icon = new QLabel(this);
    // Two pixels taller than the glyph, so the icon sits level with the first line of text.
    m_icon->setFixedSize(kInfoIconSize, kInfoIconSize + 2);
    m_icon->setAlignment(Qt::AlignCenter);

    m_title = makeOneLineTitle(title, this);

    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("infoBarMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(AppTheme::textFont(TextStyle::Body));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An empty message is hidden, so it takes no space and sizeHint() counts it as 0.
    m_message->setVisible(!message.isEmpty());

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("infoBarClose"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(30, 30);
    m_close->setIconSize(QSize(12, 12));
    m_close->setCursor(Qt::PointingHandCursor);
    // The cross only asks to close; whoever shows the bar decides, as displayInfoBar() does.
    connect(m_close, &QToolButton::clicked, this, &InfoBar::requestClose);

    // Created before relayout(), which puts the title, the message and, in long form, the action
    // into it.
    m_textBox = new QWidget(this);
    relayout();
    restyle();
}

QString InfoBar::title() const { return m_wrappingTitle ? m_wrappingTitle->text() : m_title->text(); }

// updateGeometry because sizeHint() is measured from the title text.
void InfoBar::setTitle(const QString& title)
{
    if (m_wrappingTitle)
        m_wrappingTitle->setText(title);
    else
        m_title->setText(title);
    updateGeometry();
}

QWidget* InfoBar::titleWidget() const
{
    return m_wrappingTitle ? static_cast<QWidget*>(m_wrappingTitle) : m_title;
}

// Swaps between a one-line QLabel and a WrappingLabel with the same object name and text, deleting
// the old widget; relayout() then puts the new one where the old one stood.
void InfoBar::setTitleWraps(bool wraps)
{
    if (titleWraps() == wraps)
        return;
    const QString text = title();
    delete titleWidget();
    m_title = nullptr;
    m_wrappingTitle = nullptr;
    if (wraps) {
        m_wrappingTitle = new WrappingLabel(text, m_textBox);
        m_wrappingTitle->setObjectName(QLatin1String(kTitleName));
        m_wrappingTitle->setFont(AppTheme::textFont(TextStyle::BodyStrong));
    } else {
        m_title = makeOneLineTitle(text, m_textBox);
    }
    relayout();
}

QString InfoBar::message() const { return m_message->text(); }

void InfoBar::setMessage(const QString& message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    updateGeometry();
}

void InfoBar::setSeverity(InfoBarSeverity severity)
{
    m_severity = severity;
    restyle();
}

// Only a real change rebuilds the layouts.
void InfoBar::setLong(bool isLong)
{
    if (m_long == isLong)
        return;
    m_long = isLong;
    relayout();
}

bool InfoBar::isIconVisible() const { return !m_icon->isHidden(); }

// Hiding needs no relayout; sizeHint() checks the icon's visibility itself.
void InfoBar::setIconVisible(bool visible)
{
    m_icon->setVisible(visible);
}

bool InfoBar::isClosable() const { return !m_close->isHidden(); }

void InfoBar::setClosable(bool closable)
{
    // Closability changes the margins relayout() picks, so the layouts are rebuilt.
    m_close->setVisible(closable);
    relayout();
}

void InfoBar::setStyle(Style style)
{
    m_style = style;
    restyle();
}

// The previous action is deleted later, and passing nullptr just removes it; the bar takes the new
// widget into its layouts.
void InfoBar::setAction(QWidget* action)
{
    if (m_action == action)
        return;
    if (m_action)
        m_action->deleteLater();
    m_action = action;
    relayout();
}

void InfoBar::requestClose()
{
    emit closeRequested();
}

void InfoBar::relayout()
{
    // Layouts are rebuilt rather than patched: the long layout moves the action under the
    // message, the short one keeps everything on one row.
    delete layout();
    // Deleting a layout removes its items and child layouts but not the widgets, which stay
    // children of the bar or of m_textBox and are placed again below. m_textBox's own layout must
    // go too before a new one can be installed on it.
    delete m_textBox->layout();

    // Long form stacks title, message and action in a column with 4 px gaps; short form puts title
    // and message on one row 12 px apart, with the message taking the spare width.
    auto* text = new QBoxLayout(m_long ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, m_textBox);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(m_long ? 4 : 12);
    text->addWidget(titleWidget(), 0, Qt::AlignTop);
    text->addWidget(m_message, 1, Qt::AlignTop);
    if (m_long && m_action)
        text->addWidget(m_action, 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout(this);
    // A closable bar uses 6 px outer margins and adds 6 px inside the icon and text columns, so
    // its text still starts 12 px from the top like a bar without the cross, while the 30 px cross
    // sits 6 px from the corner.
    row->setContentsMargins(16, isClosable() ? 6 : 12, isClosable() ? 6 : 16, isClosable() ? 6 : 12);
    row->setSpacing(12);
    auto* iconBox = new QVBoxLayout;
    iconBox->setContentsMargins(0, isClosable() ? 6 : 0, 0, 0);
    iconBox->addWidget(m_icon);
    iconBox->addStretch(1);
    row->addLayout(iconBox);
    auto* textBox = new QVBoxLayout;
    textBox->setContentsMargins(0, isClosable() ? 6 : 0, 0, isClosable() ? 6 : 0);
    textBox->addWidget(m_textBox);
    row->addLayout(textBox, 1);
    // In short form the action sits between the text and the cross, centred vertically.
    if (!m_long && m_action)
        row->addWidget(m_action, 0, Qt::AlignVCenter);
    row->addWidget(m_close, 0, Qt::AlignTop);
    // A widget reparented by the layout stays hidden until shown, so the action is shown here.
    if (m_action)
        m_action->show();
    updateGeometry();
}

void InfoBar::restyle()
{
    const bool filled = m_style == Style::Filled;
    // Filled bars draw a white icon on the severity's primary colour; the standard style uses the
    // severity's icon colour on its surface colour.
    const QColor iconColor = filled ? QColor(Qt::white) : AppTheme::severityIconColor(m_severity);
    m_icon->setPixmap(icons::pixmap(glyphFor(m_severity), kInfoIconSize, iconColor, devicePixelRatioF()));
    // The cross is redrawn too, so it follows the current theme's text colour.
    m_close->setIcon(icons::icon(QString::fromLatin1(icons::Cancel), AppTheme::textColor()));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, AppTheme::textColor());
    p.setColor(QPalette::Text, AppTheme::textColor());
    setPalette(p);
    update();
}

void InfoBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the one-pixel border falls on whole pixels instead of blurring
    // across two.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 4, 4);
    const bool filled = m_style == Style::Filled;
    painter.fillPath(path, filled ? AppTheme::severityPrimaryColor(m_severity) : AppTheme::severitySurfaceColor(m_severity));
    // A faint white edge, stronger on the filled style.
    painter.setPen(QColor(255, 255, 255, filled ? 40 : 20));
    painter.drawPath(path);
}

QSize InfoBar::sizeHint() const
{
    // The width that shows title and message on one line; pop-ups narrow it to fit.
    const int title = m_wrappingTitle ? m_wrappingTitle->sizeHint().width()
                                      : m_title->fontMetrics().horizontalAdvance(m_title->text());
    const int message = m_message->isHidden() ? 0 : m_message->fontMetrics().horizontalAdvance(m_message->text());
    // Worked through: with the icon shown, closable, short form, a title 80 px and a message 200
    // px wide, 16 + 30 + 48 = 94, plus 80 + 12 + 200, gives 386.
    int width = 16 + (m_icon->isHidden() ? 0 : kInfoIconSize + 12) + (isClosable() ? 12 + 30 + 6 : 16);
    width += m_long ? qMax(title, message) : title + (message ? 12 + message : 0);
    if (m_action)
        width += m_long ? 0 : m_action->sizeHint().width() + 12;
    // The height comes from the layout at that width when it supports height-for-width, so a
    // wrapping message gets the lines it needs.
    const int height = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                                  : QFrame::sizeHint().height();
    return QSize(width, height);
}

// ---------------------------------------------------------------------------------------

InfoBar* displayInfoBar(QWidget* context, const InfoBarOptions& options, InfoBarPlacement placement,
                        std::chrono::milliseconds duration)
{
    // No context, no bar.
    if (!context)
        return nullptr;
    // PageTopCenter stacks over the page itself and the other placements use its top-level window;
    // only BottomCenter uses the bottom edge.
    QWidget* host = placement == InfoBarPlacement::PageTopCenter ? context : context->window();
    const auto edge = placement == InfoBarPlacement::BottomCenter ? NoticeStack::Edge::Bottom : NoticeStack::Edge::Top;
    NoticeStack* stack = NoticeStack::forHost(host, edge);

    // Created without a parent; the stack takes it in add().
    auto* bar = new InfoBar(options.title, options.message, options.severity);
    bar->setClosable(options.closable);
    bar->setLong(options.isLong);
    bar->setIconVisible(options.iconVisible);
    QPointer<NoticeStack> guard(stack);
    // The bar is the connection context and the stack is guarded, so a close click after either is
    // gone does nothing.
    QObject::connect(bar, &InfoBar::closeRequested, bar, [guard, bar] {
        if (guard)
            guard->remove(bar);
    });
    stack->add(bar, duration);
    return bar;
}

// An error bar with only a title, shown at the page's top centre; the other options keep their
// InfoBarOptions defaults.
InfoBar* showErrorInfoBar(QWidget* context, const QString& title, std::chrono::milliseconds duration)
{
    InfoBarOptions options;
    options.title = title;
    options.severity = InfoBarSeverity::Error;
    return displayInfoBar(context, options, InfoBarPlacement::PageTopCenter, duration);
}

} // namespace zorvu
