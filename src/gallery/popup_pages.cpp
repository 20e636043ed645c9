/*
 * Builds three gallery pages that demonstrate pop-up controls: a content dialog, flyouts with a
 * menu and a context command bar, and tooltips. Each page adds intro text, subtitles and sample
 * cards that show a code string beside the live widgets, and the helpers in the anonymous
 * namespace lay those widgets out. On the flyout page, configure() reads the config switches and
 * placement when the cart or options flyout opens, so a change takes effect on its next open; the
 * right-click flyout sets fixed values instead. Status labels beside each trigger show
 * "Displaying" between a flyout's opened and closed signals, or the dialog's last result.
 */
#include "gallery/gallery_pages.h"

#include "ui/card_highlight.h"
#include "ui/combo_box.h"
#include "ui/command_bar.h"
#include "ui/content_dialog.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/menu_flyout.h"
#include "ui/surfaces.h"
#include "ui/toggle_switch.h"
#include "ui/tooltip_placement.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvu::gallery {

namespace {

// Lays the widgets out left to right with no margins and 12 px gaps. The trailing stretch takes up
// the spare width, so the widgets stay packed at the left instead of spreading across the card.
QWidget* popupRow(const QList<QWidget*>& widgets)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch(1);
    return row;
}

// The context menu's target: our logo drawn in one solid colour.
class Logo : public QWidget {
public:
    // The callback receives the global position of each context-menu request; Flyout2Screen passes
    // one that opens its command-bar flyout there. The fixed 400 by 400 size matches the
    // coordinates paintEvent draws in.
    explicit Logo(std::function<void(QPoint)> onContext) : m_onContext(std::move(onContext)) { setFixedSize(400, 400); }

protected:
    // Reads the current accent's light shade on every paint, so an accent change shows on the next
    // repaint. The 14 px outline is inset 40 px on each side (320 by 320, corner radius 60). The Z
    // runs from (120,130) across to (280,130), diagonally down to (120,270) and across to
    // (280,270), with round caps and joins.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = AppTheme::currentAccent().light;
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // A stylised "Z" in a rounded square outline.
        p.setPen(QPen(color, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(40, 40, 320, 320), 60, 60);
        QPainterPath z;
        z.moveTo(120, 130);
        z.lineTo(280, 130);
        z.lineTo(120, 270);
        z.lineTo(280, 270);
        p.drawPath(z);
    }
    // Hands on the global position, because openContextMenu passes it straight to showAtPoint.
    void contextMenuEvent(QContextMenuEvent* event) override { m_onContext(event->globalPos()); }

private:
    std::function<void(QPoint)> m_onContext;
};

// Plain-text format means the status strings set later are never parsed as rich text. The label
// starts empty, so nothing shows until a dialog or flyout reports.
QLabel* displayingLabel()
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ContentDialogPage::ContentDialogPage(QWidget* parent) : GalleryFrame(QStringLiteral("ContentDialog"), parent)
{
    addIntro(QStringLiteral("Dialog controls are modal UI overlays that provide contextual app information. They block "
                            "interactions with the app window until being explicitly dismissed. They often request some "
                            "kind of action from the user."));
    addSubtitle(QStringLiteral("A basic content dialog with content"));
    m_show = new QPushButton(QStringLiteral("Show dialog"));
    m_result = displayingLabel();
    addSample(popupRow({m_show, m_result}),
              QStringLiteral("auto* dialog = new ContentDialog(this);\n"
                             "dialog->setTitle(QStringLiteral(\"Delete file permanently?\"));\n"
                             "dialog->setContent(QStringLiteral(\"If you delete this file, ...\"));\n"
                             "dialog->setPrimaryButtonText(QStringLiteral(\"Delete\"));\n"
                             "dialog->setCloseButtonText(QStringLiteral(\"Cancel\"));\n"
                             "dialog->setDefaultButton(ContentDialog::Result::Close);\n"
                             "dialog->open();"));
    // A click does nothing while m_dialog is set, so repeated clicks cannot stack dialogs.
    // Otherwise a fresh dialog is built on each accepted click, with Close marked as the default
    // button.
    connect(m_show, &QPushButton::clicked, this, [this] {
        if (m_dialog)
            return;
        m_dialog = new ContentDialog(this);
        m_dialog->setPanelSize(368, QSize(368, 756));
        m_dialog->setTitle(QStringLiteral("Delete file permanently?"));
        m_dialog->setContent(QStringLiteral(
            "If you delete this file, you won't be able to recover it. Do you want to delete it?"));
        m_dialog->setPrimaryButtonText(QStringLiteral("Delete"));
        m_dialog->setCloseButtonText(QStringLiteral("Cancel"));
        m_dialog->setDefaultButton(ContentDialog::Result::Close);
        // Maps the result to the label: Primary comes from the Delete button and Close from
        // Cancel. Any other result clears the label.
        connect(m_dialog, &ContentDialog::finished, this, [this](ContentDialog::Result result) {
            switch (result) {
            case ContentDialog::Result::Primary: m_result->setText(QStringLiteral("User deleted file")); break;
            case ContentDialog::Result::Close: m_result->setText(QStringLiteral("User canceled dialog")); break;
            default: m_result->clear(); break;
            }
            // deleteLater defers destruction to the event loop, so the dialog is not destroyed
            // while it is still emitting finished into this slot.
            m_dialog->deleteLater();
        });
        m_dialog->open();
    });
}

// ---------------------------------------------------------------------------------------

QList<FlyoutPlacement> Flyout2Screen::placements()
{
    // Lists every placement except Auto, in the order the combo box shows them; TopCenter is at
    // index 5. Auto is used only by openContextMenu, which sets it directly.
    return {FlyoutPlacement::BottomCenter, FlyoutPlacement::BottomLeft, FlyoutPlacement::BottomRight,
            FlyoutPlacement::Left,         FlyoutPlacement::Right,      FlyoutPlacement::TopCenter,
            FlyoutPlacement::TopLeft,      FlyoutPlacement::TopRight};
}

// Returns the enumerator's name for display. A value outside the listed cases falls through to an
// empty string.
QString Flyout2Screen::placementName(FlyoutPlacement placement)
{
    switch (placement) {
    case FlyoutPlacement::Auto: return QStringLiteral("Auto");
    case FlyoutPlacement::BottomCenter: return QStringLiteral("BottomCenter");
    case FlyoutPlacement::BottomLeft: return QStringLiteral("BottomLeft");
    case FlyoutPlacement::BottomRight: return QStringLiteral("BottomRight");
    case FlyoutPlacement::Left: return QStringLiteral("Left");
    case FlyoutPlacement::Right: return QStringLiteral("Right");
    case FlyoutPlacement::TopCenter: return QStringLiteral("TopCenter");
    case FlyoutPlacement::TopLeft: return QStringLiteral("TopLeft");
    case FlyoutPlacement::TopRight: return QStringLiteral("TopRight");
    }
    return {};
}

Flyout2Screen::Flyout2Screen(QWidget* parent) : GalleryFrame(QStringLiteral("Flyouts"), parent)
{
    addIntro(QStringLiteral("A flyout is a light dismiss container that can show arbitrary UI as its content. Flyouts can "
                            "contain other flyouts or context menus to create a nested experience."));

    auto* config = new QWidget;
    auto* configLayout = new QVBoxLayout(config);
    configLayout->setContentsMargins(0, 0, 0, 0);
    configLayout->addWidget(PageMixin::description(QStringLiteral("Config")));
    auto* switches = new QWidget;
    auto* flow = new FlowLayout(switches, 10, 10);
    m_barrier = new ToggleSwitch(QStringLiteral("Barrier dismissible"), QStringLiteral("Barrier dismissible"));
    m_barrier->setChecked(true);
    m_pointer = new ToggleSwitch(QStringLiteral("Dismiss on pointer move away"), QStringLiteral("Dismiss on pointer move away"));
    m_esc = new ToggleSwitch(QStringLiteral("Dismiss with esc"), QStringLiteral("Dismiss with esc"));
    m_esc->setChecked(true);
    m_placement = new ComboBox;
    m_placement->setPlaceholder(QStringLiteral("Placeholder"));
    // Each item stores the placement's integer value as its data. The activated handler turns that
    // data back into a FlyoutPlacement instead of relying on the row order.
    for (FlyoutPlacement placement : placements())
        m_placement->addItem(placementName(placement), {}, int(placement));
    // Shows TopCenter (row 5 of placements()) at first. In this file, m_chosen is assigned only
    // when the user activates a row, in the handler below.
    m_placement->setCurrentIndex(placements().indexOf(FlyoutPlacement::TopCenter));
    connect(m_placement, &ComboBox::activated, this, [this](int index) {
        m_chosen = FlyoutPlacement(m_placement->itemData(index).toInt());
    });
    for (QWidget* w : QList<QWidget*>{m_barrier, m_pointer, m_esc, m_placement})
        flow->addWidget(w);
    configLayout->addWidget(switches);
    addWidget(new MicaSurface(config));

    addSubtitle(QStringLiteral("A button with a flyout"));
    m_cartButton = new QPushButton(QStringLiteral("Clear cart"));
    m_cartLabel = displayingLabel();
    addSample(popupRow({m_cartButton, m_cartLabel}),
              QStringLiteral("auto* flyout = new Flyout(this);\nflyout->setContent(panel);\n"
                             "flyout->setBarrierDismissible(barrier);\nflyout->setDismissWithEsc(esc);\n"
                             "flyout->setDismissOnPointerMoveAway(moveAway);\nflyout->setPlacement(placement);\n"
                             "flyout->showAt(button);"));
    // The cart flyout is created once and reused. Its content is a bold question and a button
    // whose click dismisses the flyout.
    m_cart = new Flyout(this);
    m_cart->setContentMargin(8);
    auto* cartPanel = new QWidget;
    auto* cartLayout = new QVBoxLayout(cartPanel);
    cartLayout->setContentsMargins(0, 0, 0, 0);
    cartLayout->setSpacing(12);
    auto* question = new QLabel(QStringLiteral("All items will be removed. Do you want to continue?"));
    QFont bold = question->font();
    bold.setWeight(QFont::Bold);
    question->setFont(bold);
    auto* empty = new QPushButton(QStringLiteral("Yes, empty my cart"));
    cartLayout->addWidget(question);
    cartLayout->addWidget(empty, 0, Qt::AlignLeft);
    m_cart->setContent(cartPanel);
    connect(empty, &QPushButton::clicked, m_cart, &Flyout::dismiss);
    connect(m_cartButton, &QPushButton::clicked, this, &Flyout2Screen::openCart);
    // The label reads Displaying from opened until closed clears it.
    connect(m_cart, &Flyout::opened, this, [this] { m_cartLabel->setText(QStringLiteral("Displaying")); });
    connect(m_cart, &Flyout::closed, m_cartLabel, &QLabel::clear);

    addSubtitle(QStringLiteral("MenuFlyout"));
    addDescription(QStringLiteral(
        "Menu flyouts are used in menu and context menu scenarios to display a list of commands or options when "
        "requested by the user. A menu flyout shows a single, inline, top-level menu that can have menu items and "
        "sub-menus. To show a set of multiple top-level menus in a horizontal row, use menu bar (which you typically "
        "position at the top of the app window)."));
    m_optionsButton = new QPushButton(QStringLiteral("Options"));
    m_menuLabel = displayingLabel();
    addSample(popupRow({m_optionsButton, m_menuLabel}),
              QStringLiteral("auto* menu = new MenuFlyout(this);\nmenu->addItem(QStringLiteral(\"Share\"), shareIcon);\n"
                             "menu->addSeparator();\nMenuFlyout* sendTo = menu->addSubMenu(QStringLiteral(\"Send to\"));\n"
                             "sendTo->addItem(QStringLiteral(\"Bluetooth\"));\nmenu->showAt(button);"));
    // Builds a menu with three items that have icons and two plain ones, grouped by separators,
    // then a Send to submenu that nests a further Compressed file submenu. No item is given an
    // action.
    m_menu = new MenuFlyout(this);
    m_menu->addItem(QStringLiteral("Share"), icons::icon(icons::glyphFor(0xE72D)));
    m_menu->addItem(QStringLiteral("Copy"), icons::icon(icons::glyphFor(0xE8C8)));
    m_menu->addItem(QStringLiteral("Delete"), icons::icon(icons::glyphFor(0xE74D)));
    m_menu->addSeparator();
    m_menu->addItem(QStringLiteral("Rename"));
    m_menu->addItem(QStringLiteral("Select"));
    m_menu->addSeparator();
    MenuFlyout* sendTo = m_menu->addSubMenu(QStringLiteral("Send to"));
    sendTo->addItem(QStringLiteral("Bluetooth"));
    sendTo->addItem(QStringLiteral("Desktop (shortcut)"));
    MenuFlyout* compressed = sendTo->addSubMenu(QStringLiteral("Compressed file"));
    compressed->addItem(QStringLiteral("Compress and email"));
    compressed->addItem(QStringLiteral("Compress to .7z"));
    compressed->addItem(QStringLiteral("Compress to .zip"));
    connect(m_optionsButton, &QPushButton::clicked, this, &Flyout2Screen::openMenu);
    connect(m_menu, &Flyout::opened, this, [this] { m_menuLabel->setText(QStringLiteral("Displaying")); });
    connect(m_menu, &Flyout::closed, m_menuLabel, &QLabel::clear);

    addSubtitle(QStringLiteral("Context Menus"));
    addDescription(QStringLiteral("The command bar flyout lets you provide users with easy access to common tasks by showing "
                                  "commands in a floating toolbar related to an element on your UI canvas."));
    // Right clicks on the logo reach openContextMenu with the pointer's global position.
    m_logo = new Logo([this](QPoint at) { openContextMenu(at); });
    addSample(popupRow({m_logo}), QStringLiteral("// A right click opens a compact command bar in a flyout at the pointer.\n"
                                              "auto* bar = new CommandBar;\nbar->setCompact(true);\n"
                                              "bar->setOverflow(CommandBar::Overflow::Dynamic);\nbar->setFixedWidth(130);\n"
                                              "flyout->setBarrierColor(QColor(0, 0, 0, 26));\nflyout->showAtPoint(pos);"));
    m_context = new Flyout(this);
    m_context->setContentMargin(8);
    // An alpha of 26 out of 255 gives the barrier roughly a 10% black tint behind the context
    // flyout.
    m_context->setBarrierColor(QColor(0, 0, 0, 26));
    auto* bar = new CommandBar;
    bar->setCompact(true);
    bar->setOverflow(CommandBar::Overflow::Dynamic);
    // One do-nothing action is shared by all five buttons, so clicking them has no effect beyond
    // the bar itself.
    auto nothing = [] {};
    bar->setPrimaryItems({CommandBarItem::button(QStringLiteral("Favorite"), icons::glyphFor(0xF0C8), nothing),
                          CommandBarItem::button(QStringLiteral("Copy"), icons::glyphFor(0xE8C8), nothing),
                          CommandBarItem::button(QStringLiteral("Share"), icons::glyphFor(0xE72D), nothing),
                          CommandBarItem::button(QStringLiteral("Save"), icons::glyphFor(0xE74E), nothing),
                          CommandBarItem::button(QStringLiteral("Delete"), icons::glyphFor(0xE74D), nothing)});
    bar->setFixedWidth(130);
    m_context->setContent(bar);
}

// Copies the current switch states and the chosen placement onto the flyout. It is called just
// before each show, so settings changed while a flyout is closed apply on its next open. A flyout
// that is already open keeps the settings it opened with.
void Flyout2Screen::configure(Flyout* flyout) const
{
    flyout->setBarrierDismissible(m_barrier->isChecked());
    flyout->setDismissOnPointerMoveAway(m_pointer->isChecked());
    flyout->setDismissWithEsc(m_esc->isChecked());
    flyout->setPlacement(m_chosen);
}

// Leaves an open cart flyout alone rather than showing it again; otherwise reconfigures it from
// the switches and anchors it to its button.
void Flyout2Screen::openCart()
{
    if (m_cart->isOpen())
        return;
    configure(m_cart);
    m_cart->showAt(m_cartButton);
}

// Does the same as openCart for the menu. m_menu is passed to configure and connected through
// Flyout's signals, so MenuFlyout is used here as a Flyout.
void Flyout2Screen::openMenu()
{
    if (m_menu->isOpen())
        return;
    configure(m_menu);
    m_menu->showAt(m_optionsButton);
}

// Has no isOpen check, unlike openCart and openMenu: each right click calls showAtPoint at the new
// pointer position.
void Flyout2Screen::openContextMenu(const QPoint& globalPos)
{
    // The context menu keeps the kit's defaults whatever the switches say.
    m_context->setBarrierDismissible(true);
    m_context->setDismissWithEsc(true);
    m_context->setDismissOnPointerMoveAway(false);
    // Auto is used here, not m_chosen, because this flyout never goes through configure().
    m_context->setPlacement(FlyoutPlacement::Auto);
    m_context->showAtPoint(globalPos);
}

// ---------------------------------------------------------------------------------------

TooltipPage::TooltipPage(QWidget* parent) : ScrollablePage(parent) {}

// Supplies the header widget, titled Tooltip.
QWidget* TooltipPage::buildHeader()
{
    return new PageHeader(QStringLiteral("Tooltip"));
}

// Returns the scrollable content in order: the intro text, then a subtitle and a sample card for
// each of the two tooltip buttons.
QList<QWidget*> TooltipPage::buildScrollable()
{
    auto* intro = textLabel(QStringLiteral(
        "A ToolTip shows more information about a UI element. You might show information about what the element "
        "does, or what the user should do. The ToolTip is shown when a user hovers over or presses and holds the UI "
        "element."));
    auto* simple = new QPushButton(QStringLiteral("Button with a simple tooltip"));
    // Places the plain button's tooltip at the pointer.
    setPlacedTooltip(simple, QStringLiteral("Simple ToolTip"), TooltipPlacement::AtPointer);
    auto* iconButton = new QToolButton;
    iconButton->setIcon(icons::icon(icons::glyphFor(0xE35D)));
    iconButton->setIconSize(QSize(24, 24));
    iconButton->setAutoRaise(true);
    // Places the icon button's tooltip Beside it, with the trailing true that the sample code
    // labels preferLeft.
    setPlacedTooltip(iconButton, QStringLiteral("Horizontal ToolTip"), TooltipPlacement::Beside, true);
    return {intro,
            subtitle(QStringLiteral("Button with a simple tooltip")),
            sampleCard(popupRow({simple}), QStringLiteral("auto* button = new QPushButton(QStringLiteral(\"Button with a simple tooltip\"));\n"
                                                       "setPlacedTooltip(button, QStringLiteral(\"Simple ToolTip\"),\n"
                                                       "                 TooltipPlacement::AtPointer);")),
            subtitle(QStringLiteral("Button with an horizontal tooltip at the left without mouse position")),
            sampleCard(popupRow({iconButton}), QStringLiteral("setPlacedTooltip(iconButton, QStringLiteral(\"Horizontal ToolTip\"),\n"
                                                           "                 TooltipPlacement::Beside, /*preferLeft*/ true);"))};
}

} // namespace zorvu::gallery
