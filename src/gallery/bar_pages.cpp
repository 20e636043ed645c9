/*
 * Builds two gallery pages. The command bar page fills a header bar and a column of sample bars
 * from a table of sections, and each section picks its items, overflow mode, compaction, alignment
 * and an optional card wrapper. The InfoBar page shows a popup bar on demand and two embedded bars
 * whose visibility, severity, length, icon and action follow check boxes and a severity combo box.
 * One refresh method pushes that state into both embedded bars and rewrites the code text shown
 * under them. Small helpers in anonymous namespaces supply the items, separators, dividers and the
 * card frame.
 */
#include "gallery/gallery_pages.h"

#include "ui/card_highlight.h"
#include "ui/combo_box.h"
#include "ui/command_bar.h"
#include "ui/icons.h"
#include "ui/info_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvu::gallery {

namespace {

// Builds one button item for the sample bars. An enabled item gets a no-op callback and a disabled
// one gets an empty std::function, so the enabled flag reaches CommandBarItem only as whether the
// callback is empty. A null tooltip becomes an empty QString.
CommandBarItem item(const char* label, char32_t codePoint, bool enabled = true, const char* tooltip = nullptr)
{
    return CommandBarItem::button(QString::fromLatin1(label), icons::glyphFor(codePoint),
                                  enabled ? std::function<void()>([] {}) : std::function<void()>(),
                                  tooltip ? QString::fromLatin1(tooltip) : QString());
}

// Five items, the last one disabled; only the first two carry tooltips.
QList<CommandBarItem> simpleItems()
{
    return {item("New", 0xE710, true, "Create something new!"), item("Delete", 0xE74D, true, "Delete what is currently selected!"),
            item("Archive", 0xF03F), item("Move", 0xE7C2), item("Disabled", 0xE711, false)};
}

// Six items that follow simpleItems in the larger sample bars.
QList<CommandBarItem> moreItems()
{
    return {item("Reply", 0xE97A), item("Reply All", 0xEE0A), item("Forward", 0xE72A),
            item("Search", 0xE721), item("Pin", 0xE718),       item("Unpin", 0xE77A)};
}

// Six more items; Forward reuses the code point from moreItems, so a bar that joins both groups
// shows two Forward buttons.
QList<CommandBarItem> evenMoreItems()
{
    return {item("Accept", 0xE8FB), item("Reject", 0xE947),   item("Share", 0xE72D),
            item("Add Favorite", 0xF0C8), item("Backward", 0xE72B), item("Forward", 0xE72A)};
}

// Concatenates the groups with one separator between neighbours and none before the first. For
// example, simpleItems and moreItems give 5 + 1 + 6 = 12 entries. The test looks at the output so
// far, so a leading empty group adds no separator, but an empty group after a non-empty one still
// adds a trailing one.
QList<CommandBarItem> join(std::initializer_list<QList<CommandBarItem>> groups)
{
    QList<CommandBarItem> out;
    for (const auto& group : groups) {
        if (!out.isEmpty())
            out << CommandBarItem::sep();
        out << group;
    }
    return out;
}

} // namespace

// The header bar sits in the page header, uses dynamic overflow, is end-aligned and carries the
// simple items; it is not added to m_bars.
CommandBarsPage::CommandBarsPage(QWidget* parent) : GalleryFrame(QStringLiteral("CommandBar"), parent)
{
    m_headerBar = new CommandBar;
    m_headerBar->setOverflow(CommandBar::Overflow::Dynamic);
    m_headerBar->setAlignment(CommandBar::Alignment::End);
    m_headerBar->setPrimaryItems(simpleItems());
    header()->setCommandBar(m_headerBar);

    addIntro(QStringLiteral("Command bars provide users with easy access to your app's most common tasks. Command bars "
                            "can provide access to app-level or page-specific commands and can be used with any "
                            "navigation pattern."));
    using O = CommandBar::Overflow;
    using A = CommandBar::Alignment;
    // One row of the sample table: primary and secondary are the two item lists, and alwaysCompact
    // and compactBelow feed setCompact and setCompactBelow.
    struct Section {
        const char* title;
        QList<CommandBarItem> primary;
        QList<CommandBarItem> secondary;
        O overflow;
        bool alwaysCompact;
        int compactBelow;
        A alignment;
        int card; // 0 none, 1 card, 2 card with the extra bar
        // Only the clipped sample sets this, to 230; zero leaves the card's maximum width unset.
        int cardMaxWidth;
    };
    // Nine sections, turned into widgets in this order. compactBelow is 600 or 900 for the two
    // auto-compact samples and 0 elsewhere, and only the clipped sample is always compact.
    const QList<Section> sections{
        {"Simple command bar (no wrapping)", simpleItems(), {}, O::NoWrap, false, 0, A::Start, 0, 0},
        {"Command bar with many items (wrapping, auto-compact < 600px)", join({simpleItems(), moreItems()}), {}, O::Wrap,
         false, 600, A::Start, 0, 0},
        {"Carded compact command bar with many items (clipped)", join({simpleItems(), moreItems()}), {}, O::Clip, true, 0,
         A::Start, 1, 230},
        {"Carded compact command bar with many items (dynamic overflow)",
         join({simpleItems(), moreItems(), evenMoreItems()}), {}, O::Dynamic, false, 0, A::Start, 1, 0},
        {"End-aligned command bar with many items (dynamic overflow, auto-compact < 900px)",
         join({simpleItems(), moreItems(), evenMoreItems()}), {}, O::Dynamic, false, 900, A::End, 0, 0},
        {"End-aligned command bar with permanent secondary items (dynamic overflow)", join({simpleItems(), moreItems()}),
         evenMoreItems(), O::Dynamic, false, 0, A::End, 0, 0},
        {"Command bar with secondary items (wrapping)", simpleItems(), moreItems(), O::Wrap, false, 0, A::Start, 0, 0},
        {"Carded complex command bar with many items (horizontal scrolling)", join({simpleItems(), moreItems()}), {},
         O::Scrolling, false, 0, A::Start, 2, 0},
        {"Carded complex command bar with many items (dynamic overflow)", join({simpleItems(), moreItems()}),
         evenMoreItems(), O::Dynamic, false, 0, A::Start, 2, 0},
    };
    // Every section bar is configured the same way and stored in m_bars in table order before the
    // branches below decide how it is placed.
    for (const Section& s : sections) {
        addSubtitle(QString::fromLatin1(s.title));
        auto* bar = new CommandBar;
        bar->setOverflow(s.overflow);
        bar->setPrimaryItems(s.primary);
        bar->setSecondaryItems(s.secondary);
        bar->setCompact(s.alwaysCompact);
        bar->setCompactBelow(s.compactBelow);
        bar->setAlignment(s.alignment);
        m_bars << bar;
        // Only the wrapping sample with secondary items takes this branch; it continues before the
        // card checks, so such a section never gets a card.
        if (s.overflow == O::Wrap && !s.secondary.isEmpty()) {
            // Wrapping bars reach their secondary items through a trailing "more" bar.
            auto* more = new CommandBar;
            more->setOverflow(O::Dynamic);
            more->setSecondaryItems(s.secondary);
            // The more bar has a fixed width of 40 pixels and no primary items; in the row the
            // main bar gets stretch 1 and the more bar stays top-aligned beside it.
            more->setFixedWidth(40);
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(bar, 1);
            layout->addWidget(more, 0, Qt::AlignTop);
            // The pairing is stored as a dynamic property that holds the more bar as a QObject
            // pointer, so code that holds only the main bar can reach its partner.
            bar->setProperty("secondaryBar", QVariant::fromValue<QObject*>(more));
            addWidget(row);
            continue;
        }
        // A card value of 0 adds the bar straight to the page.
        if (!s.card) {
            addWidget(bar);
            continue;
        }
        auto* card = new CommandBarCard;
        card->addWidget(bar, 1);
        // A card value of 2 adds a second bar after the main one, with a single label-less icon
        // button and no stretch, so the main bar takes the spare width.
        if (s.card == 2) {
            auto* extra = new CommandBar;
            extra->setPrimaryItems({CommandBarItem::button({}, icons::glyphFor(0xE72C), [] {})});
            card->addWidget(extra);
        }
        // A capped card is added with Qt::AlignLeft; uncapped cards are added without an
        // alignment.
        if (s.cardMaxWidth) {
            card->setMaximumWidth(s.cardMaxWidth);
            addWidget(card, Qt::AlignLeft);
        } else {
            addWidget(card);
        }
    }
}

// ---------------------------------------------------------------------------------------

QString InfoBarsPage::longMessage()
{
    // The long variant that the second bar uses when Is long is checked; the code text shows only
    // a shortened form of it.
    return QStringLiteral("Essential app message for your users to be informed of, acknowledge, or take action on. "
                          "Lorem Ipsum is simply dummy text of the printing and typesetting industry. Lorem Ipsum has "
                          "been the industry's standard dummy text ever since the 1500s, when an unknown printer took a "
                          "galley of type and scrambled it to make a type specimen book.");
}

namespace {

// Lower-case names used as combo box labels and, capitalised, in the generated code; a value
// outside the four cases yields an empty string.
QString severityName(InfoSeverity severity)
{
    switch (severity) {
    case InfoSeverity::Info: return QStringLiteral("info");
    case InfoSeverity::Warning: return QStringLiteral("warning");
    case InfoSeverity::Error: return QStringLiteral("error");
    case InfoSeverity::Success: return QStringLiteral("success");
    }
    return {};
}

// Turns a severity into its enum spelling for the code text: Warning gives warning, then
// InfoSeverity::Warning. An empty name gives just InfoSeverity::.
QString severityCode(InfoSeverity severity)
{
    const QString name = severityName(severity);
    return QStringLiteral("InfoSeverity::") + name.left(1).toUpper() + name.mid(1);
}

// A one-pixel line painted through a style sheet in the theme's stroke colour, written as
// #AARRGGBB so the alpha channel is kept.
QWidget* divider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::strokeColor().name(QColor::HexArgb)));
    return line;
}

// Wraps every sample on the InfoBar page in the same CardHighlight settings under the title Source
// code. The callers pass empty code, and refresh fills it in for the two embedded bars.
CardHighlight* darkCard(QWidget* sample, const QString& code)
{
    return new CardHighlight(sample, code, QStringLiteral("Source code"), false, 300, QColor::fromRgba(0xFF202020));
}

} // namespace

InfoBarsPage::InfoBarsPage(QWidget* parent) : GalleryFrame(QStringLiteral("InfoBar"), parent)
{
    addIntro(QStringLiteral("Use an InfoBar control when a user should be informed of, acknowledge, or take action on a "
                            "changed application state. By default the notification will remain in the content area "
                            "until closed by the user but will not necessarily break user flow."));

    addSubtitle(QStringLiteral("A InfoBar as a popup"));
    m_show = new QPushButton(QStringLiteral("Show InfoBar"));
    auto* showRow = new QWidget;
    auto* showLayout = new QHBoxLayout(showRow);
    showLayout->setContentsMargins(0, 0, 0, 0);
    showLayout->addWidget(m_show);
    showLayout->addStretch(1);
    addWidget(darkCard(showRow, QString()));
    // Each click asks displayInfoBar for a new popup, and a null result ends the handler. The bar
    // is made not closable and gets a tool button as its action that calls requestClose instead,
    // so the close control lives in the action slot.
    connect(m_show, &QPushButton::clicked, this, [this] {
        InfoBarOptions options;
        options.title = QStringLiteral("You can not do that :/");
        options.message = QStringLiteral("A proper warning message of why the user can not do that :/");
        options.severity = InfoSeverity::Warning;
        options.closable = false;
        InfoBar* bar = displayInfoBar(this, options);
        if (!bar)
            return;
        auto* close = new QToolButton;
        close->setIcon(icons::icon(icons::glyphFor(0xE894)));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, bar, &InfoBar::requestClose);
        bar->setAction(close);
    });

    addSubtitle(QStringLiteral("A closable InfoBar with options to change its severity"));
    auto* first = new QWidget;
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    m_first = new InfoBar(QStringLiteral("Title"),
                          QStringLiteral("Essential app message for your users to be informed of, acknowledge, or take "
                                         "action on."));
    m_first->setLong(true);
    m_first->setClosable(true);
    firstLayout->addWidget(m_first);
    firstLayout->addWidget(divider());
    // Is open starts checked, so the first refresh shows the bar.
    m_firstOpen = new CheckBox(QStringLiteral("Is open"));
    m_firstOpen->setChecked(true);
    firstLayout->addWidget(m_firstOpen);
    m_severity = new ComboBox;
    m_severity->setFixedWidth(150);
    // Each entry stores the severity's integer value as its data, which the activated handler and
    // refresh use to map between index and severity.
    for (InfoSeverity s : {InfoSeverity::Info, InfoSeverity::Warning, InfoSeverity::Error, InfoSeverity::Success})
        m_severity->addItem(severityName(s), {}, int(s));
    m_severity->setCurrentIndex(0);
    firstLayout->addWidget(m_severity);
    m_firstCard = darkCard(first, QString());
    addWidget(m_firstCard);
    // Closing the first bar unchecks Is open so the box matches, and refresh then hides the bar.
    connect(m_first, &InfoBar::closeRequested, this, [this] {
        m_firstOpen->setChecked(false);
        refresh();
    });
    connect(m_firstOpen, &QAbstractButton::toggled, this, &InfoBarsPage::refresh);
    // The chosen severity is shared: refresh applies m_sev to both embedded bars.
    connect(m_severity, &ComboBox::activated, this, [this](int index) {
        m_sev = InfoSeverity(m_severity->itemData(index).toInt());
        refresh();
    });

    addSubtitle(QStringLiteral("A closable InfoBar with a long and short message and action button"));
    auto* second = new QWidget;
    auto* secondLayout = new QVBoxLayout(second);
    secondLayout->setContentsMargins(0, 0, 0, 0);
    m_second = new InfoBar(QStringLiteral("Title"));
    m_second->setClosable(true);
    secondLayout->addWidget(m_second);
    secondLayout->addWidget(divider());
    // The four boxes are kept in m_secondChecks in this order, and refresh reads them by index 0
    // to 3, so both places must agree on the order; starts gives their initial states.
    const QStringList checks{QStringLiteral("Is open"), QStringLiteral("Is long"), QStringLiteral("Has action button"),
                             QStringLiteral("Is icon visible")};
    const bool starts[] = {true, false, true, true};
    for (int i = 0; i < checks.size(); ++i) {
        auto* box = new CheckBox(checks[i]);
        box->setChecked(starts[i]);
        connect(box, &QAbstractButton::toggled, this, &InfoBarsPage::refresh);
        secondLayout->addWidget(box);
        m_secondChecks << box;
    }
    m_secondCard = darkCard(second, QString());
    addWidget(m_secondCard);
    // This only unchecks Is open; refresh then runs through the toggled connection made in the
    // loop above.
    connect(m_second, &InfoBar::closeRequested, this, [this] { m_secondChecks[0]->setChecked(false); });
    // Brings both bars, the combo box and both code texts in line with the initial state.
    refresh();
}

// Recomputes everything from the check boxes and m_sev, so it can run after any single change.
void InfoBarsPage::refresh()
{
    m_first->setVisible(m_firstOpen->isChecked());
    m_first->setSeverity(m_sev);
    // One popup tint per severity, indexed by the severity's integer value; the first entry is an
    // invalid QColor.
    static const QColor tints[] = {QColor(), QColor::fromRgba(0xFFD83B01), QColor::fromRgba(0xFFA80000),
                                   QColor::fromRgba(0xFF107C10)};
    m_severity->setPopupColor(tints[int(m_sev)]);
    // Selects the entry whose data equals m_sev, so the combo box follows the severity.
    m_severity->setCurrentIndex(m_severity->findData(int(m_sev)));
    // The first code text changes only in its severity argument.
    m_firstCard->setText(QStringLiteral("InfoBar(QStringLiteral(\"Title\"),\n"
                                        "        QStringLiteral(\"Essential app message for your users to be informed "
                                        "of, acknowledge, or take action on.\"),\n"
                                        "        %1);\nbar->setLong(true);\nbar->setClosable(true);")
                             .arg(severityCode(m_sev)));

    const bool open = m_secondChecks[0]->isChecked();
    const bool isLong = m_secondChecks[1]->isChecked();
    const bool hasAction = m_secondChecks[2]->isChecked();
    const bool iconVisible = m_secondChecks[3]->isChecked();
    m_second->setVisible(open);
    m_second->setSeverity(m_sev);
    m_second->setLong(isLong);
    m_second->setIconVisible(iconVisible);
    m_second->setMessage(isLong ? longMessage() : QStringLiteral("A short essential message"));
    // An action button is created only when one is wanted and none exists, and removed only when
    // one is present, so toggling the other boxes keeps the existing button.
    if (hasAction && !m_second->action())
        m_second->setAction(new QPushButton(QStringLiteral("Action")));
    else if (!hasAction && m_second->action())
        m_second->setAction(nullptr);
    // The second code text fills four placeholders: the message, the severity, the long flag, and
    // either the setAction line or a comment.
    m_secondCard->setText(QStringLiteral("auto* bar = new InfoBar(QStringLiteral(\"Title\"),\n"
                                         "    QStringLiteral(\"%1\"),\n    %2);\nbar->setLong(%3);\n%4")
                              .arg(isLong ? QStringLiteral("Essential app message ... (long)")
                                          : QStringLiteral("A short essential message"),
                                   severityCode(m_sev), isLong ? QStringLiteral("true") : QStringLiteral("false"),
                                   hasAction ? QStringLiteral("bar->setAction(new QPushButton(QStringLiteral(\"Action\")));")
                                             : QStringLiteral("// no action button")));
}

} // namespace zorvu::gallery
