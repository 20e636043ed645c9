/*
 * Builds four gallery pages from shared helpers. The Colors page turns every theme colour into a
 * clickable block. The Icons page shows a grid of tiles that is rebuilt whenever the filter text
 * changes. The Typography page restyles a fixed list of sample labels from a colour picker and a
 * scale slider. The Reveal Focus page shows a row of randomly coloured cards under a focus-border
 * style. On both the Colors and Icons pages, a click puts the item's code name on the clipboard
 * and confirms it with a snackbar built by showCopiedSnackbar.
 */
#include "gallery/gallery_pages.h"

#include "gallery/gallery_rules.h"
#include "ui/app_theme.h"
#include "ui/card_highlight.h"
#include "ui/combo_box.h"
#include "ui/flow_layout.h"
#include "ui/focus_border.h"
#include "ui/icons.h"
#include "ui/info_bar.h"
#include "ui/slider.h"
#include "ui/snackbar.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zorvu::gallery {

void showCopiedSnackbar(QWidget* context, const QString& copied)
{
    // The label is rich text so the message can have two colours. Only the copied text is
    // HTML-escaped, because the surrounding span markup has to stay live.
    auto* text = new QLabel;
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("<span style=\"color:#ffffff\">Copied </span>"
                                 "<span style=\"color:%1; font-weight:500\">%2</span>")
                      .arg(AppTheme::toolkitAccents().at(5).color.lighter.name(), copied.toHtmlEscaped()));
    showSnackbar(context, text);
}

namespace {

QString copyTooltip(const QString& code)
{
    // The leading and trailing newlines pad the tooltip. Callers HTML-escape the result, so the
    // code always shows literally and is never read as markup.
    return QStringLiteral("\n%1\n(tap to copy to clipboard)\n").arg(code);
}

void copyAndTell(QWidget* context, const QString& code)
{
    QGuiApplication::clipboard()->setText(code);
    showCopiedSnackbar(context, code);
}

// An 85 x 85 block of one colour with its name (and shade) at the bottom.
FocusBorderButton* colorBlock(const QString& name, const QColor& color, const QString& variant, const QString& code)
{
    // The code is stored both as the clipboardText property and in the click lambda. The lambda is
    // the copy that the click actually uses.
    auto* block = new FocusBorderButton;
    block->setObjectName(QStringLiteral("colorBlock"));
    block->setProperty("clipboardText", code);
    block->setFillColor(color);
    block->setCornerRadius(0);
    block->setFixedSize(85 + 4, 85 + 4);
    block->setCursor(Qt::DragCopyCursor);
    block->setToolTip(copyTooltip(code).toHtmlEscaped());
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addStretch(1);
    // One ink colour, picked against the fill by textColorOn, is used for both labels so they stay
    // readable on light and dark fills alike.
    const QColor ink = textColorOn(color);
    auto* title = new QLabel(name);
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setWeight(AppTheme::strongWeight());
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    title->setObjectName(QStringLiteral("colorName"));
    layout->addWidget(title);
    // Callers pass an empty variant for single-colour blocks, and then only the name label is
    // added. Shade columns pass a shade name, which gets a second line.
    if (!variant.isEmpty()) {
        auto* shade = new QLabel(variant);
        shade->setTextFormat(Qt::PlainText);
        shade->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
        layout->addWidget(shade);
    }
    // The block is both the signal sender and the lambda's context, so the connection goes away
    // when the block is deleted.
    QObject::connect(block, &QAbstractButton::clicked, block, [block, code] { copyAndTell(block, code); });
    return block;
}

QWidget* flowOf(const QList<QWidget*>& widgets, int gap)
{
    auto* box = new QWidget;
    // The same gap is passed for both spacing arguments. The Black/White and grey rows pass 0, so
    // those blocks touch.
    auto* flow = new FlowLayout(box, gap, gap);
    for (QWidget* w : widgets)
        flow->addWidget(w);
    return box;
}

QWidget* labelled(const QString& label, QWidget* content)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 8);
    layout->setSpacing(6);
    auto* title = new QLabel(label);
    title->setTextFormat(Qt::PlainText);
    title->setFont(AppTheme::textFont(TextStyle::BodyStrong));
    layout->addWidget(title);
    layout->addWidget(content);
    return box;
}

QWidget* themeDivider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    // HexArgb keeps the alpha channel of the stroke colour. The default name() would drop it and
    // draw an opaque line.
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::strokeColor().name(QColor::HexArgb)));
    return line;
}

InfoBar* tipBar(const QString& message)
{
    auto* bar = new InfoBar(QStringLiteral("Tip:"), message, InfoSeverity::Info);
    // Not closable, so the tip stays for the page's lifetime.
    bar->setClosable(false);
    bar->setLong(false);
    bar->setIconVisible(true);
    return bar;
}

} // namespace

// ---------------------------------------------------------------------------------------

ColorsPage::ColorsPage(QWidget* parent) : ScrollablePage(parent) {}

QWidget* ColorsPage::buildHeader()
{
    return new PageHeader(QStringLiteral("Colors Showcase"));
}

QWidget* ColorsPage::buildBottomBar()
{
    return tipBar(QStringLiteral("You can click on any color to copy it to the clipboard!"));
}

QList<QWidget*> ColorsPage::buildScrollable()
{
    auto* gap = new QWidget;
    gap->setFixedHeight(14);
    QList<QWidget*> primary;
    // One block per toolkit accent, using its normal tone, in the order toolkitAccents returns
    // them.
    for (const NamedAccent& accent : AppTheme::toolkitAccents())
        primary << colorBlock(accent.name, accent.color.normal, {}, codeName::accent(accent.name));
    QList<QWidget*> info;
    const std::pair<const char*, InfoSeverity> severities[] = {
        {"Warning", InfoSeverity::Warning}, {"Error", InfoSeverity::Error}, {"Success", InfoSeverity::Success}};
    // Each severity adds two blocks, "<Name> 1" for the primary colour and "<Name> 2" for the
    // secondary, so the three severities give six blocks in Warning, Error, Success order.
    for (const auto& [name, severity] : severities) {
        info << colorBlock(QString::fromLatin1(name) + QStringLiteral(" 1"), AppTheme::severityPrimaryColor(severity), {},
                           codeName::info(severity, false));
        info << colorBlock(QString::fromLatin1(name) + QStringLiteral(" 2"),
                           AppTheme::severitySecondaryColor(severity, false), {}, codeName::info(severity, true));
    }
    auto* shades = new QWidget;
    auto* shadesLayout = new QVBoxLayout(shades);
    shadesLayout->setContentsMargins(0, 0, 0, 0);
    shadesLayout->setSpacing(10);
    // The shades section stacks three flows: Black and White, then the greys, then one column per
    // accent.
    shadesLayout->addWidget(flowOf({colorBlock(QStringLiteral("Black"), Qt::black, {}, codeName::black()),
                                    colorBlock(QStringLiteral("White"), Qt::white, {}, codeName::white())},
                                   0));
    QList<QWidget*> greys;
    for (int key : AppTheme::greyKeys())
        greys << colorBlock(QStringLiteral("Grey#%1").arg(key), AppTheme::grey(key), {}, codeName::grey(key));
    shadesLayout->addWidget(flowOf(greys, 0));
    QList<QWidget*> columns;
    // Each column stacks one block per entry of shadeNames(), with zero spacing. The shade index i
    // picks the tone through shadeOf, and the name at i labels it and builds the code name.
    for (const NamedAccent& accent : AppTheme::toolkitAccents()) {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        const QStringList names = shadeNames();
        for (int i = 0; i < names.size(); ++i)
            layout->addWidget(colorBlock(accent.name, shadeOf(accent.color, i), names[i],
                                         codeName::accentShade(accent.name, names[i])));
        columns << column;
    }
    shadesLayout->addWidget(flowOf(columns, 10));
    // The order of this list is the on-screen order: a 14 px spacer, then the three labelled
    // sections with a divider between each pair.
    return {gap, labelled(QStringLiteral("Primary Colors"), flowOf(primary, 10)), themeDivider(),
            labelled(QStringLiteral("Info Colors"), flowOf(info, 10)), themeDivider(),
            labelled(QStringLiteral("All Shades"), shades)};
}

// ---------------------------------------------------------------------------------------

IconsPage::IconsPage(QWidget* parent) : GalleryFrame(QStringLiteral("Fluent Icons Gallery showcase"), parent)
{
    m_filter = new QLineEdit;
    m_filter->setFixedWidth(240);
    m_filter->setToolTip(QStringLiteral("Filter by name"));
    m_filter->setPlaceholderText(QStringLiteral("Type to filter icons by name (e.g \"logo\")"));
    m_filter->addAction(icons::icon(icons::glyphFor(0xE721), AppTheme::secondaryTextColor()), QLineEdit::TrailingPosition);
    header()->setCommandBar(m_filter);
    // Each edit to the filter rebuilds the whole grid.
    connect(m_filter, &QLineEdit::textChanged, this, &IconsPage::rebuildGrid);
    m_grid = new QWidget;
    // rebuildGrid reaches this layout only through m_grid->layout() with a static_cast, so it must
    // stay a FlowLayout.
    new FlowLayout(m_grid, 10, 10);
    addWidget(m_grid);
    setBottomBar(tipBar(QStringLiteral("You can click on any icon to copy its name to the clipboard!")));
    // Filling the grid once here means the page is populated before any filter text is typed.
    rebuildGrid();
}

QStringList IconsPage::shownIcons() const
{
    QStringList keys;
    // Keys come back in m_tileButtons order, which is the order filterIcons returned them in the
    // last rebuild.
    for (FocusBorderButton* tile : m_tileButtons)
        keys << tile->property("iconKey").toString();
    return keys;
}

void IconsPage::rebuildGrid()
{
    // The previous tiles are deleted before new ones are made. Deleting a child widget also takes
    // it out of the flow layout, so the grid never holds stale tiles.
    qDeleteAll(m_tileButtons);
    m_tileButtons.clear();
    auto* flow = static_cast<FlowLayout*>(m_grid->layout());
    // With empty filter text, the result depends entirely on filterIcons. Any key it returns gets
    // exactly one tile.
    for (const QString& key : filterIcons(icons::names(), m_filter->text())) {
        const QString code = codeName::icon(key);
        auto* tile = new FocusBorderButton;
        // The key is stored on the tile so shownIcons can report what is currently displayed.
        tile->setProperty("iconKey", key);
        tile->setFixedSize(140, 140);
        tile->setCornerRadius(20);
        tile->setHoverColor(QColor(255, 255, 255, 15));
        tile->setPressedColor(QColor(255, 255, 255, 8));
        tile->setCursor(Qt::DragCopyCursor);
        tile->setToolTip(copyTooltip(code).toHtmlEscaped());
        auto* layout = new QVBoxLayout(tile);
        layout->setContentsMargins(10, 16, 10, 12);
        auto* glyph = new QLabel;
        glyph->setPixmap(icons::pixmap(key, 40, Qt::white, glyph->devicePixelRatioF()));
        glyph->setAlignment(Qt::AlignCenter);
        auto* name = new QLabel;
        name->setTextFormat(Qt::PlainText);
        name->setAlignment(Qt::AlignCenter);
        const QString sentence = snakeCaseToSentenceCase(key);
        // A tile is 140 px wide with 10 px side margins, which leaves 120 px. Names are elided at
        // 112 px so they fit with room to spare, e.g. a long sentence-case name ends in "…".
        name->setText(name->fontMetrics().elidedText(sentence, Qt::ElideRight, 112));
        // This clears any tooltip on the name label, so hovering over the name still shows the
        // tile's copy tooltip.
        name->setToolTip(QString());
        layout->addWidget(glyph, 1);
        layout->addWidget(name);
        connect(tile, &QAbstractButton::clicked, tile, [tile, code] { copyAndTell(tile, code); });
        flow->addWidget(tile);
        m_tileButtons << tile;
    }
    // The layout's size hint changes with the tile count, so the enclosing page is asked to
    // relayout.
    m_grid->updateGeometry();
}

// ---------------------------------------------------------------------------------------

QList<TextStyle> TypographyPage::rampStyles()
{
    // The order here must match the names list in the constructor. restyle pairs m_samples[i] with
    // styles[i] by index, and both lists hold eight entries.
    return {TextStyle::Display, TextStyle::TitleLarge, TextStyle::Title, TextStyle::Subtitle,
            TextStyle::BodyLarge, TextStyle::BodyStrong, TextStyle::Body, TextStyle::Caption};
}

TypographyPage::TypographyPage(QWidget* parent) : QWidget(parent), m_textColor(AppTheme::textColor())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new PageHeader(QStringLiteral("Typography showcase"));
    m_color = new ComboBox;
    m_color->setFixedWidth(180);
    m_color->setBoxSize(25);
    m_color->setToolTip(QStringLiteral("Pick a text color"));
    m_color->setPlaceholder(QStringLiteral("Text Color"));
    // Each item carries its colour as item data. The activated handler reads it back with
    // value<QColor>().
    m_color->addItem(QStringLiteral("White"), Qt::white, QColor(Qt::white));
    m_color->addItem(QStringLiteral("Black"), QColor::fromRgba(0xE4000000), QColor::fromRgba(0xE4000000));
    for (const NamedAccent& accent : AppTheme::toolkitAccents())
        m_color->addItem(QStringLiteral("123"), accent.color.normal, accent.color.normal);
    m_color->setCurrentIndex(0);
    connect(m_color, &ComboBox::activated, this, [this](int index) {
        // Only user activation updates the colour, and the new colour is applied to every sample
        // at once through restyle.
        m_textColor = m_color->itemData(index).value<QColor>();
        restyle();
    });
    header->setCommandBar(m_color);
    layout->addWidget(header);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(PageHeader::kSideMargin, 0, PageHeader::kSideMargin, PageHeader::kSideMargin);
    body->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->addWidget(themeDivider());
    left->addWidget(textLabel(QStringLiteral("The Windows type ramp establishes crucial relationships between the type "
                                             "styles on a page, helping users read content easily.")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(4);
    const QStringList names{QStringLiteral("Display"), QStringLiteral("Title Large"), QStringLiteral("Title"),
                            QStringLiteral("Subtitle"), QStringLiteral("Body Large"), QStringLiteral("Body Strong"),
                            QStringLiteral("Body"), QStringLiteral("Caption")};
    // One plain-text label per ramp name, appended to m_samples in the same order as rampStyles.
    for (const QString& name : names) {
        auto* sample = new QLabel(name);
        sample->setTextFormat(Qt::PlainText);
        listLayout->addWidget(sample);
        m_samples << sample;
    }
    // The stretch keeps the samples packed at the top when the scroll area is taller than the
    // list.
    listLayout->addStretch(1);
    scroll->setWidget(list);
    left->addWidget(scroll, 1);
    body->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    m_scaleLabel = new QLabel;
    m_scaleLabel->setAlignment(Qt::AlignCenter);
    m_slider = new Slider(Qt::Vertical);
    // Scale runs from 0.5 to 2 and starts at 1, so the samples first appear at their theme pixel
    // sizes.
    m_slider->setRange(0.5, 2);
    m_slider->setValue(1);
    m_slider->setAccessibleName(QStringLiteral("Scale"));
    connect(m_slider, &Slider::valueChanged, this, [this](double value) {
        m_scale = value;
        restyle();
    });
    right->addWidget(m_scaleLabel);
    right->addWidget(m_slider, 1, Qt::AlignHCenter);
    body->addLayout(right);
    layout->addLayout(body, 1);
    // This first call sets the fonts and the scale label before the page is shown, since no signal
    // has fired yet.
    restyle();
}

void TypographyPage::restyle()
{
    const QList<TextStyle> styles = rampStyles();
    for (int i = 0; i < m_samples.size(); ++i) {
        QFont font = AppTheme::textFont(styles[i]);
        // The pixel size is the style's base size times the scale, rounded, e.g. a 14 px style at
        // scale 1.5 becomes 21 px.
        font.setPixelSize(qRound(AppTheme::textPixelSize(styles[i]) * m_scale));
        m_samples[i]->setFont(font);
        // HexArgb is used so colours with alpha keep their transparency in the stylesheet.
        m_samples[i]->setStyleSheet(QStringLiteral("color: %1;").arg(m_textColor.name(QColor::HexArgb)));
    }
    // Shows the scale to two decimals, e.g. "0.75".
    m_scaleLabel->setText(QString::number(m_scale, 'f', 2));
}

// ---------------------------------------------------------------------------------------

RevealFocusPage::RevealFocusPage(QWidget* parent) : Page(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_focus = new QPushButton(QStringLiteral("Focus"));
    layout->addWidget(new PageHeader(QStringLiteral("Reveal Focus"), m_focus));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(PageHeader::kSideMargin, 0, PageHeader::kSideMargin, PageHeader::kSideMargin);
    body->setSpacing(0);
    body->addWidget(description(QStringLiteral(
        "Reveal Focus is a lighting effect for 10-foot experiences, such as Xbox One and television screens. It "
        "animates the border of focusable elements, such as buttons, when the user moves gamepad or keyboard focus "
        "to them. It's turned off by default, but it's simple to enable.")));
    body->addWidget(subtitle(QStringLiteral("Enabling reveal focus")));
    auto* row = new QWidget;
    // The style is set on the row that holds the cards. The sample code below labels the four
    // values as width, colour, radius and glow factor.
    setFocusBorderStyle(row, FocusBorderStyle{2, Qt::white, 0, 4});
    auto* flow = new FlowLayout(row, 10, 10);
    flow->setLineAlignment(Qt::AlignHCenter);
    const auto& accents = AppTheme::toolkitAccents();
    // Four cards are always created, so m_cards.first() in the Focus handler always has a target.
    for (int i = 0; i < 4; ++i) {
        auto* card = new FocusBorderButton;
        // Green (the last accent) is never drawn.
        const int pick = std::uniform_int_distribution<int>(0, int(accents.size()) - 2)(randomEngine());
        card->setFillColor(accents[pick].color.normal);
        card->setCornerRadius(4);
        card->setFixedSize(50 + 24 + 20, 50 + 24 + 20);
        flow->addWidget(card);
        m_cards << card;
    }
    // Giving the first card keyboard focus is what makes its focus border appear; the user can
    // then move focus on from there.
    connect(m_focus, &QPushButton::clicked, this, [this] { m_cards.first()->setFocus(Qt::OtherFocusReason); });
    body->addWidget(sampleCard(row, QStringLiteral(
        "setFocusBorderStyle(row, FocusBorderStyle{\n"
        "    /*width*/ 2, /*color*/ Qt::white, /*radius*/ 0, /*glowFactor*/ 4});\n"
        "auto* card = new FocusBorderButton;\n"
        "focusButton->connect(... card->setFocus() ...);")));
    body->addStretch(1);
    layout->addLayout(body, 1);
}

} // namespace zorvu::gallery
