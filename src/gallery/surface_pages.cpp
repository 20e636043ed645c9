/*
 * Builds gallery pages for acrylic surfaces, expanders, progress indicators and list tiles, plus
 * the shared contacts() list that the tiles page reads. Each constructor adds intro text and
 * sample cards to its GalleryFrame and wires signals so the live controls follow user input; on
 * some pages the sample code text follows too. The acrylic page drives one AcrylicSurface from a
 * tint combo box and four sliders. The expander page keeps a summary label and a toggle switch in
 * step with their expanders. The progress page funnels every change through setValue, and the
 * tiles page stores selections and re-marks all three lists through refresh().
 */
#include "gallery/gallery_pages.h"

#include "gallery/gallery_rules.h"
#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/card_highlight.h"
#include "ui/combo_box.h"
#include "ui/expander.h"
#include "ui/icons.h"
#include "ui/list_tile.h"
#include "ui/progress_bar.h"
#include "ui/progress_ring.h"
#include "ui/slider.h"
#include "ui/surfaces.h"
#include "ui/toggle_switch.h"
#include "ui/tooltip_placement.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace zorvu::gallery {

namespace {

// Three coloured rectangles for the acrylic to blur and tint.
class AcrylicChildren : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints three fixed fills for the acrylic to blur: a 100 by 200 block at the top-left, a 152
    // px square centred on the widget, and an 80 by 100 block against the bottom-right corner. The
    // last two follow the widget's size; on a 476 by 300 widget the corner block spans x 396 to
    // 475 and y 200 to 299.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, 100, 200), QColor::fromRgba(0xFF60ABE4));
        QRect square(0, 0, 152, 152);
        square.moveCenter(rect().center());
        p.fillRect(square, QColor::fromRgba(0xFFB4009E));
        p.fillRect(QRect(width() - 80, height() - 100, 80, 100), QColor::fromRgba(0xFFFFEB3B));
    }
};

// The sample background with an acrylic laid over it, inset by 12.
class AcrylicStage : public QWidget {
public:
    // Creates the background before the acrylic, so the acrylic, as the later sibling, is stacked
    // above it. The acrylic pointer is public so pages can keep it and adjust the surface.
    explicit AcrylicStage(QWidget* parent = nullptr) : QWidget(parent)
    {
        m_background = new AcrylicChildren(this);
        acrylic = new AcrylicSurface(this);
    }
    AcrylicSurface* acrylic;

protected:
    // The children have no geometry until the first resize. The background fills the stage and the
    // acrylic is inset 12 px on every side, so a 500 by 300 stage gives a 476 by 276 acrylic, with
    // a 12 px strip of unblurred background around it.
    void resizeEvent(QResizeEvent*) override
    {
        m_background->setGeometry(rect());
        acrylic->setGeometry(rect().adjusted(12, 12, -12, -12));
    }

private:
    QWidget* m_background;
};

// Wraps the child in a Card fixed at the given size, so the card, not the child, sets the
// footprint on the page.
QWidget* plainCard(QWidget* child, int width, int height)
{
    auto* card = new Card(child);
    card->setFixedSize(width, height);
    return card;
}

// Builds a text label with an optional info icon that shows the tooltip at the pointer. An empty
// tooltip skips the icon entirely, which is why the Blur amount and Elevation rows get bare
// labels. The trailing stretch keeps the pair at the left.
QWidget* labelWithInfo(const QString& text, const QString& tooltip)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(textLabel(text, false));
    if (!tooltip.isEmpty()) {
        auto* info = new QLabel;
        // Renders the icon at 14 px in the secondary text colour, at the label's device pixel
        // ratio so it matches the screen's density.
        info->setPixmap(icons::pixmap(icons::glyphFor(0xF142), 14, AppTheme::secondaryTextColor(), info->devicePixelRatioF()));
        setPlacedTooltip(info, tooltip, TooltipPlacement::AtPointer);
        layout->addWidget(info);
    }
    layout->addStretch(1);
    return row;
}

} // namespace

AcrylicPage::AcrylicPage(QWidget* parent) : GalleryFrame(QStringLiteral("Acrylic"), parent)
{
    addIntro(QStringLiteral("A translucent material recommended for panel backgrounds. Acrylic is a type of Brush that "
                            "creates a translucent texture. You can apply acrylic to app surfaces to add depth and help "
                            "establish a visual hierarchy."));
    addSubtitle(QStringLiteral("Default background acrylic brush."));
    // The default sample keeps its acrylic at whatever settings AcrylicSurface starts with; only
    // m_custom is changed by the controls below.
    auto* defaultStage = new AcrylicStage;
    m_default = defaultStage->acrylic;
    addWidget(plainCard(defaultStage, 500, 300));

    addSubtitle(QStringLiteral("Custom acrylic brush."));
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    auto* stage = new AcrylicStage;
    m_custom = stage->acrylic;
    // Stretch factor 1 gives the stage all the row width that the control column does not need.
    rowLayout->addWidget(stage, 1);
    auto* controls = new QVBoxLayout;
    controls->setSpacing(2);
    rowLayout->addLayout(controls);

    m_tint = new ComboBox;
    m_tint->setPlaceholder(QStringLiteral("Tint color") + QString(15, u' '));
    QColor acrylicBackground(0x2C, 0x2C, 0x2C);
    // The first tint is a 0x2C grey made 65% opaque.
    acrylicBackground.setAlphaF(0.65);
    m_tint->addItem(QStringLiteral("Acrylic background"), acrylicBackground, acrylicBackground);
    m_tint->addItem(QStringLiteral("White"), Qt::white, QColor(Qt::white));
    // As ARGB, 0xE4 is the alpha byte (228 of 255, about 89%) over black.
    m_tint->addItem(QStringLiteral("Black"), QColor::fromRgba(0xE4000000), QColor::fromRgba(0xE4000000));
    // Adds one item per toolkit accent, using the accent's normal shade as the item's data.
    for (const NamedAccent& accent : AppTheme::toolkitAccents())
        m_tint->addItem(QStringLiteral("123"), accent.color.normal, accent.color.normal);
    // Reads the activated row's data back as a QColor and sets it as the custom surface's tint;
    // the default sample is not touched.
    connect(m_tint, &ComboBox::activated, this, [this](int index) {
        m_custom->setTintColor(m_tint->itemData(index).value<QColor>());
    });
    controls->addWidget(labelWithInfo(QStringLiteral("Tint color"), QStringLiteral("the color/tint overlay layer.")));
    controls->addWidget(m_tint);

    // Each spec holds a slider's label, tooltip, upper bound and start value, plus the
    // AcrylicSurface setter it drives as a pointer to member. One loop can then build all four
    // sliders.
    struct SliderSpec { const char* label; const char* tip; double max; double start; void (AcrylicSurface::*set)(double); };
    const SliderSpec specs[] = {
        {"Tint opacity", "the opacity of the tint layer.", 1, 0.8, &AcrylicSurface::setTintOpacity},
        {"Tint luminosity opacity",
         "controls the amount of saturation that is allowed through the acrylic surface from the background.", 1, 0.8,
         &AcrylicSurface::setLuminosityOpacity},
        {"Blur amount", "", 100, 30, &AcrylicSurface::setBlurAmount},
        {"Elevation", "", 20, 0, &AcrylicSurface::setElevation},
    };
    // For example, the Blur amount spec gives a 0 to 100 slider that starts at 30 and calls
    // setBlurAmount(30) straight away.
    for (const SliderSpec& spec : specs) {
        controls->addWidget(labelWithInfo(QString::fromLatin1(spec.label), QString::fromLatin1(spec.tip)));
        auto* slider = new Slider(Qt::Horizontal);
        slider->setRange(0, spec.max);
        slider->setValue(spec.start);
        slider->setFixedWidth(180);
        // Captures the setter by value, because spec is a loop reference. Every later slider move
        // calls that setter on m_custom. The direct call after it applies the start value, which
        // the slider received before this connection existed and so never passed on.
        connect(slider, &Slider::valueChanged, this, [this, set = spec.set](double v) { (m_custom->*set)(v); });
        (m_custom->*spec.set)(spec.start);
        controls->addWidget(slider);
        // m_sliders keeps the four sliders in spec order.
        m_sliders << slider;
    }
    controls->addStretch(1);
    addWidget(plainCard(row, 500, 300));
}

// ---------------------------------------------------------------------------------------

ExpanderPage::ExpanderPage(QWidget* parent) : GalleryFrame(QStringLiteral("Expander"), parent)
{
    addIntro(QStringLiteral(
        "The Expander control lets you show or hide less important content that's related to a piece of primary "
        "content that's always visible. Items contained in the Header are always visible. The user can expand and "
        "collapse the Content area, where secondary content is displayed, by interacting with the header. When the "
        "content area is expanded, it pushes other UI elements out of the way; it does not overlay other UI. The "
        "Expander can expand upwards or downwards.\n\n"
        "Both the Header and Content areas can contain any content, from simple text to complex UI layouts. For "
        "example, you can use the control to show additional options for an item.\n\n"
        "Use an Expander when some primary content should always be visible, but related secondary content may be "
        "hidden until needed. This UI is commonly used when display space is limited and when information or options "
        "can be grouped together. Hiding the secondary content until it's needed can also help to focus the UI on the "
        "most important parts of your app."));

    addSubtitle(QStringLiteral("Simple expander"));
    addDescription(QStringLiteral("In this example, the trailing vanishes when the expander is open."));
    auto* radios = new QWidget;
    auto* radiosLayout = new QHBoxLayout(radios);
    radiosLayout->setContentsMargins(0, 0, 0, 0);
    radiosLayout->setSpacing(24);
    // Builds one column of radio buttons in a QButtonGroup and binds it to a QString member
    // through chosen. The radio whose text equals the member's current value starts checked. When
    // any radio turns on, its text is written into that member and the summary is rebuilt. The
    // lambda captures locals by reference and is called only inside this constructor.
    auto addGroup = [&](const QStringList& choices, QString* chosen) {
        auto* column = new QVBoxLayout;
        auto* group = new QButtonGroup(radios);
        for (const QString& choice : choices) {
            auto* radio = new RadioButton(choice);
            radio->setChecked(choice == *chosen);
            group->addButton(radio);
            // QButtonGroup is exclusive by default, so checking one radio unchecks the previous
            // one. Each change therefore emits toggled twice, once off and once on.
            connect(radio, &QRadioButton::toggled, this, [this, radio, chosen](bool on) {
                // Turning one off does nothing; the one turned on wins.
                if (!on)
                    return;
                *chosen = radio->text();
                updateSummary();
            });
            column->addWidget(radio);
            m_radios << radio;
        }
        column->addStretch(1);
        radiosLayout->addLayout(column);
    };
    // Crust choices write to m_crustChoice and size choices to m_sizeChoice, giving two
    // side-by-side columns.
    addGroup({QStringLiteral("Classic"), QStringLiteral("Whole wheat"), QStringLiteral("Gluten free")}, &m_crustChoice);
    addGroup({QStringLiteral("Regular"), QStringLiteral("Thin"), QStringLiteral("Pan"), QStringLiteral("Stuffed")},
             &m_sizeChoice);
    radiosLayout->addStretch(1);
    m_crust = new Expander(QStringLiteral("Choose your crost"), radios);
    m_summary = new QLabel;
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(AppTheme::textFont(TextStyle::Caption));
    // Puts the summary label in the expander's header as its trailing widget.
    m_crust->setTrailing(m_summary);
    // Ignores the signal's argument, because updateSummary reads isExpanded itself. The direct
    // call after the connect fills the summary before anything is toggled.
    connect(m_crust, &Expander::expandedChanged, this, [this] { updateSummary(); });
    updateSummary();
    addSample(m_crust, QStringLiteral("Expander(\n"
                                      "    QStringLiteral(\"Choose your crost\"),\n"
                                      "    radios); // two radio groups side by side\n"
                                      "expander->setTrailing(summary); // empty while open"));

    addSubtitle(QStringLiteral("Scrollable content"));
    // Fixes the viewport at 300 px. widgetResizable makes the label track the viewport width so
    // word wrap takes effect, and text taller than 300 px scrolls vertically.
    auto* scroll = new QScrollArea;
    scroll->setFixedHeight(300);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lorem = new QLabel(QStringLiteral(
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit. Integer id facilisis lectus. Cras nec convallis "
        "ante, quis pulvinar tellus. Integer dictum accumsan pulvinar. Pellentesque eget enim sodales sapien "
        "vestibulum consequat.\n\n"
        "Maecenas eu sapien ac urna aliquam dictum. Nullam eget mattis metus. Donec pharetra, tellus in mattis "
        "tincidunt, magna ipsum gravida nibh, vitae lobortis ante odio vel quam. Quisque congue, leo a feugiat "
        "ultricies, ligula eros lacinia diam, sed posuere sem augue et tortor.\n\n"
        "Nullam non nisi vitae neque dictum laoreet. Sed eget ligula ac turpis condimentum malesuada. Donec "
        "fermentum, magna vitae sagittis aliquam, risus orci tincidunt mi, ut pretium diam neque sit amet arcu. "
        "Vivamus nec mauris ac erat efficitur maximus. Fusce semper, justo ac semper consequat, nisl lacus "
        "ultricies risus, vitae lacinia ex nisl in lectus.\n\n"
        "Phasellus venenatis lectus sit amet ante feugiat, a luctus nisi blandit. Aenean rhoncus tortor id nisi "
        "volutpat, in mattis felis elementum. Curabitur vitae porta odio, eu aliquam arcu. Vestibulum ante ipsum "
        "primis in faucibus orci luctus et ultrices posuere cubilia curae; Sed finibus dui at lacus pharetra, et "
        "tincidunt lorem pellentesque.\n\n"
        "Etiam a mattis diam. Morbi ullamcorper nunc ac pharetra ullamcorper. Suspendisse potenti. Nunc "
        "sollicitudin, ante vitae pharetra tempus, dolor magna pharetra mi, id porttitor magna libero non libero. "
        "Integer quis lectus sed libero aliquet lacinia. Praesent nec justo vel tellus porttitor volutpat."));
    lorem->setTextFormat(Qt::PlainText);
    lorem->setWordWrap(true);
    lorem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scroll->setWidget(lorem);
    addSample(new Expander(QStringLiteral("Open to see the scrollable text"), scroll),
              QStringLiteral("Expander(QStringLiteral(\"Open to see the scrollable text\"),\n"
                             "         scrollArea); // 300 high, selectable text"));

    addSubtitle(QStringLiteral("Expander opened programatically"));
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    m_programmatic = new Expander(QStringLiteral("This text is in header"), textLabel(QStringLiteral("This text is in content")));
    m_switch = new ToggleSwitch(QStringLiteral("Close"), QStringLiteral("Open"));
    rowLayout->addWidget(m_programmatic, 1);
    rowLayout->addWidget(m_switch, 0, Qt::AlignTop);
    // Returns the sample text with the toggle's setChecked argument filled in as true or false, so
    // the card shows code for the current state.
    auto code = [](bool open) {
        return QStringLiteral("auto* expander = new Expander(QStringLiteral(\"This text is in header\"), content);\n"
                              "auto* toggle = new ToggleSwitch(QStringLiteral(\"Close\"), QStringLiteral(\"Open\"));\n"
                              "toggle->setChecked(%1);\n"
                              "connect(toggle, &ToggleSwitch::toggled, expander, &Expander::setExpanded);")
            .arg(open ? QStringLiteral("true") : QStringLiteral("false"));
    };
    // Starts the card with the false variant.
    m_programmaticCard = addSample(row, code(false));
    // The switch drives the expander, and the expander's changes drive the switch back. Opening
    // the header by clicking therefore also flips the switch and rewrites the card's code.
    connect(m_switch, &ToggleSwitch::toggled, m_programmatic, &Expander::setExpanded);
    connect(m_programmatic, &Expander::expandedChanged, this, [this, code](bool open) {
        m_switch->setChecked(open);
        m_programmaticCard->setText(code(open));
    });
}

// Stays empty while the expander is open. When it is collapsed, shows the crust and size choices
// joined by a comma, e.g. "Classic, Thin".
void ExpanderPage::updateSummary()
{
    m_summary->setText(m_crust->isExpanded() ? QString() : m_crustChoice + QStringLiteral(", ") + m_sizeChoice);
}

// ---------------------------------------------------------------------------------------

ProgressIndicatorsPage::ProgressIndicatorsPage(QWidget* parent)
    : GalleryFrame(QStringLiteral("Progress controls"), parent), m_value(randomUnit() * 100)
{
    addIntro(QStringLiteral("A progress control provides feedback to the user that a long-running operation is underway. "
                            "It can mean that the user cannot interact with the app when the progress indicator is "
                            "visible, and can also indicate how long the wait time might be, depending on the indicator "
                            "used."));
    addSubtitle(QStringLiteral("Indeterminate Progress Indicators"));
    addDescription(QStringLiteral("The indeterminate state shows that an operation is underway and its completion time is unknown."));
    auto* busy = new QWidget;
    auto* busyLayout = new QHBoxLayout(busy);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    busyLayout->setSpacing(20);
    auto* busyBar = new ProgressBar;
    // Indeterminate mode has no value to set, so this bar and ring are never updated after
    // construction.
    busyBar->setIndeterminate(true);
    busyBar->setStrokeWidth(4.5);
    busyBar->setFixedWidth(200);
    auto* busyRing = new ProgressRing;
    busyRing->setIndeterminate(true);
    busyRing->setStrokeWidth(4.5);
    busyLayout->addWidget(busyBar);
    busyLayout->addWidget(busyRing);
    busyLayout->addStretch(1);
    addSample(busy, QStringLiteral("auto* bar = new ProgressBar;\nbar->setIndeterminate(true);\nbar->setStrokeWidth(4.5);\n"
                                   "auto* ring = new ProgressRing;\nring->setIndeterminate(true);\nring->setStrokeWidth(4.5);"));

    addSubtitle(QStringLiteral("Determinate Progress Indicators"));
    addDescription(QStringLiteral("The determinate state shows the percentage completed of a task. This should be used during "
                                  "an operation whose duration is known, but its progress should not block the user's "
                                  "interaction with the app."));
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(20);
    m_bar = new ProgressBar;
    m_bar->setStrokeWidth(4.5);
    m_bar->setFixedWidth(200);
    m_ring = new ProgressRing;
    m_ring->setStrokeWidth(4.5);
    rowLayout->addWidget(m_bar);
    rowLayout->addWidget(m_ring);
    rowLayout->addStretch(1);
    auto* sliderBox = new QVBoxLayout;
    m_label = static_cast<QLabel*>(textLabel(QString(), false));
    m_slider = new Slider(Qt::Horizontal);
    m_slider->setRange(0, 100);
    m_slider->setFixedWidth(200);
    sliderBox->addWidget(m_label);
    sliderBox->addWidget(m_slider);
    rowLayout->addLayout(sliderBox);
    // Starts the card with empty code; setValue fills it in.
    m_card = addSample(row, QString());
    // Every slider move goes through setValue, which then updates the bar, ring, label and card
    // together.
    connect(m_slider, &Slider::valueChanged, this, &ProgressIndicatorsPage::setValue);
    // Here the slider's valueChanged reaches setValue with a value equal to m_value, so the guard
    // returns. Resetting m_value to -1 and calling setValue again forces one full update. If
    // m_value starts at 42, the slider call is ignored, m_value becomes -1, and setValue(42) then
    // updates every display.
    m_slider->setValue(m_value);
    const double start = m_value;
    m_value = -1;
    setValue(start);
}

// Returns at once when the value equals m_value. That guard ends the round trip that
// m_slider->setValue starts, since the slider's valueChanged calls back here with the value just
// stored. Otherwise it stores the value and pushes it to the slider, bar, ring, label and sample
// code.
void ProgressIndicatorsPage::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    m_slider->setValue(value);
    m_bar->setValue(value);
    m_ring->setValue(value);
    m_label->setText(progressLabel(value));
    // Takes the code sample's number from the label text, from character 10 onward, so the card
    // and the label show the same figure.
    const QString whole = progressLabel(value).mid(10);
    m_card->setText(QStringLiteral("bar->setValue(%1);\nring->setValue(%1);\nbar->setStrokeWidth(4.5);").arg(whole));
}

// ---------------------------------------------------------------------------------------

const QStringList& contacts()
{
    // The static local is built on the first call and reused afterwards. Each newline-separated
    // line becomes one entry, so the order is fixed, and TilesPage relies on index i meaning the
    // same entry on every call.
    static const QStringList list = QStringLiteral(
        "Kendall\nCollins\nAdatum Corporation\nHenry\nRoss\nAdventure Works Cycles\nVance\nDeLeon\nAlpine Ski House\n"
        "Victoria\nBurke\nBellows College\nAmber\nRodriguez\nBest For You Organics Company\nAmari\nRivera\nContoso, Ltd.\n"
        "Jessie\nIrwin\nContoso Pharmaceuticals\nQuinn\nCampbell\nContoso Suites\nOlivia\nWilson\nConsolidated Messenger\n"
        "Ana\nBowman\nFabrikam, Inc.\nShawn\nHughes\nFabrikam Residences\nOscar\nWard\nFirst Up Consultants\n"
        "Madison\nButler\nFourth Coffee\nGraham\nBarnes\nGraphic Design Institute\nAnthony\nIvanov\nHumongous Insurance\n"
        "Michael\nPeltier\nLamna Healthcare Company\nMorgan\nConnors\nLiberty's Delightful Sinful Bakery & Cafe\n"
        "Andre\nLawson\nLitware, Inc.\nDavid\nPrescott\nLucerne Publishing\nJamie\nNolan\nMargie's Travel\n"
        "Lucia\nHolloway\nNod Publishers\nCameron\nStewart\nNorthwind Traders\nTaylor\nGrant\nProseware, Inc.\n"
        "Riley\nBrooks\nRelecloud\nAvery\nFoster\nSchool of Fine Art\nJordan\nReed\nSouthridge Video\n"
        "Casey\nPalmer\nTailspin Toys")
        .split(u'\n');
    return list;
}

namespace {

// Builds a scroll area of fixed width and 400 px height with no horizontal scroll bar. Its border
// uses the theme's stroke colour as #AARRGGBB, read once at creation. The tiles are stacked with
// no spacing and 2 px above and below. The holder's stretch keeps the list at its fixed width at
// the left.
QWidget* tileList(int width, const QList<ListTile*>& tiles)
{
    auto* scroll = new QScrollArea;
    scroll->setFixedSize(width, 400);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { border: 1px solid %1; border-radius: 4px; }")
                              .arg(AppTheme::strokeColor().name(QColor::HexArgb)));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(0);
    for (ListTile* tile : tiles)
        layout->addWidget(tile);
    layout->addStretch(1);
    scroll->setWidget(column);
    auto* holder = new QWidget;
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(scroll);
    holderLayout->addStretch(1);
    return holder;
}

class Avatar : public QWidget {
public:
    // Draws a 30 px grey circle with a 16 px contact glyph at offset 7, which centres it (7 + 16 +
    // 7 = 30).
    Avatar() { setFixedSize(30, 30); }
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x5C, 0x5C, 0x5C));
        p.drawEllipse(QRectF(0, 0, 30, 30));
        p.drawPixmap(7, 7, icons::pixmap(QString::fromLatin1(icons::Contact), 16, Qt::white, devicePixelRatioF()));
    }
};

// A 16:9 box of one colour with a placeholder cross.
class ImageBox : public QWidget {
public:
    // 178 by 100 is 16:9 rounded to whole pixels (100 × 16 / 9 ≈ 177.8).
    explicit ImageBox(const QColor& color) : m_color(color) { setFixedSize(178, 100); }
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), m_color);
        // Takes the outline and cross colour from textColorOn for the fill colour.
        p.setPen(QPen(textColorOn(m_color), 1));
        // The half-pixel inset puts the 1 px pen on pixel centres inside the widget, so the border
        // is not clipped at the edges.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        p.drawLine(rect().topLeft(), rect().bottomRight());
        p.drawLine(rect().topRight(), rect().bottomLeft());
    }
private:
    QColor m_color;
};

} // namespace

TilesPage::TilesPage(QWidget* parent) : GalleryFrame(QStringLiteral("Tiles"), parent)
{
    // Our icon set is smaller than the contact list: tile i shows entry i modulo its size.
    m_shuffled = icons::names();
    // Shuffles once per page with randomEngine, so which icon each tile in the second list gets
    // can differ between runs.
    std::shuffle(m_shuffled.begin(), m_shuffled.end(), randomEngine());

    addIntro(QStringLiteral("A ListTile is a single fixed-height row that typically contains some text as well as a "
                            "leading or trailing icon; it is usually used inside a ListView."));
    const QStringList& people = contacts();
    // Creates three tiles for each contact, one per list, at the same index in m_tiles[0], [1] and
    // [2]. refresh() relies on that alignment with contacts().
    for (int i = 0; i < people.size(); ++i) {
        const QString contact = people[i];
        auto* first = new ListTile(contact);
        first->setSelectionMode(ListTile::SelectionMode::Single);
        // In the first list, any selectionChanged makes this contact the stored selection; the
        // signal's argument is ignored.
        connect(first, &ListTile::selectionChanged, this, [this, contact] {
            m_selection1 = contact;
            refresh();
        });
        m_tiles[0] << first;

        auto* second = new ListTile(contact);
        second->setSubtitle(QStringLiteral("With a custom subtitle"));
        second->setLeading(new Avatar);
        auto* icon = new QLabel;
        // Wraps the index by the icon count: with 20 icon names, tile 23 gets m_shuffled[3].
        icon->setPixmap(icons::pixmap(m_shuffled[i % m_shuffled.size()], 20, Qt::white, icon->devicePixelRatioF()));
        second->setTrailing(icon);
        second->setSelectionMode(ListTile::SelectionMode::Multiple);
        // In the second list, selecting appends the contact and deselecting removes every copy of
        // it. refresh() then re-marks all tiles.
        connect(second, &ListTile::selectionChanged, this, [this, contact](bool selected) {
            if (selected)
                m_selection2.append(contact);
            else
                m_selection2.removeAll(contact);
            refresh();
        });
        m_tiles[1] << second;

        auto* third = new ListTile(contact);
        third->setSubtitle(QStringLiteral("With a custom subtitle"));
        third->setLeading(new ImageBox(tileBoxColor(i)));
        third->setSelectionMode(ListTile::SelectionMode::Single);
        // In the third list, deselection is ignored, so the stored selection can move to another
        // contact but is never cleared.
        connect(third, &ListTile::selectionChanged, this, [this, contact](bool selected) {
            if (!selected)
                return;
            m_selection3 = contact;
            refresh();
        });
        m_tiles[2] << third;
    }
    addSubtitle(QStringLiteral("Basic ListView with selectable tiles"));
    addSample(tileList(350, m_tiles[0]),
              QStringLiteral("auto* tile = new ListTile(contact);\ntile->setSelectionMode(ListTile::SelectionMode::Single);\n"
                             "tile->setSelected(contact == selected);\n"
                             "connect(tile, &ListTile::selectionChanged, [&] { selected = contact; });"));
    addSubtitle(QStringLiteral("ListViewItems with many properties applied"));
    addSample(tileList(350, m_tiles[1]),
              QStringLiteral("tile->setLeading(avatar);\ntile->setSubtitle(QStringLiteral(\"With a custom subtitle\"));\n"
                             "tile->setTrailing(icon);\ntile->setSelectionMode(ListTile::SelectionMode::Multiple);"));
    addSubtitle(QStringLiteral("ListViewItems with images"));
    addSample(tileList(550, m_tiles[2]),
              QStringLiteral("tile->setLeading(imageBox); // 16:9, 100 high\n"
                             "tile->setSubtitle(QStringLiteral(\"With a custom subtitle\"));\n"
                             "tile->setSelectionMode(ListTile::SelectionMode::Single);"));
}

// Rewrites the selected state of every tile in all three lists from the stored selections. A tile
// is selected when its entry equals m_selection1 or m_selection3, or appears in m_selection2, so
// each single-selection list follows its one stored contact.
void TilesPage::refresh()
{
    const QStringList& people = contacts();
    for (int i = 0; i < people.size(); ++i) {
        m_tiles[0][i]->setSelected(people[i] == m_selection1);
        m_tiles[1][i]->setSelected(m_selection2.contains(people[i]));
        m_tiles[2][i]->setSelected(people[i] == m_selection3);
    }
}

} // namespace zorvu::gallery
