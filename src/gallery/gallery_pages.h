/*
 * Declares the gallery's demo pages, grouped as surfaces, theming, popups, command and info bars,
 * inputs and forms. Most derive from GalleryFrame, keep pointers to the controls they build, and
 * expose them through inline const getters. ColorsPage, TooltipPage and TextBoxPage instead derive
 * from ScrollablePage and only override its build hooks, TypographyPage is a plain QWidget, and
 * RevealFocusPage is a Page. Several pages also store the last value recorded for a control, such
 * as choices, selections, dates, times or toggle states. Those values start at the defaults set
 * here and are returned by getters that never query the widgets.
 */
#pragma once

#include "gallery/gallery_frame.h"
#include "ui/app_theme.h"
#include "ui/content_dialog.h"
#include "ui/flyout.h"
#include "ui/page.h"

#include <QDate>
#include <QPointer>
#include <QTime>
#include <optional>

// Only pointers to these types appear below, so forward declarations are enough here.
class QLabel;
class QPushButton;
class QRadioButton;
class QLineEdit;

namespace zorvu {
// The toolkit classes below are likewise used only through pointers, or a QPointer, in this
// header.
class AcrylicSurface;
class CardHighlight;
class CheckBox;
class ComboBox;
class CommandBar;
class ContentDialog;
class Expander;
class FocusBorderButton;
class InfoBar;
class ListTile;
class MenuFlyout;
class ProgressBar;
class ProgressRing;
class Slider;
class ToggleSwitch;
class FilledButton;
class IconButton;
class ToggleButton;
class ChoiceRadioButton;
class DropDownButton;
class TreeView;
class DatePicker;
class TimePicker;
}

namespace zorvu::gallery {

// --- Surfaces ---------------------------------------------------------------------------

class AcrylicPage : public GalleryFrame {
    Q_OBJECT
public:
    // Each getter returns the stored pointer as it is. The fields start null and hold a widget
    // only once this constructor has assigned them.
    explicit AcrylicPage(QWidget* parent = nullptr);
    AcrylicSurface* defaultAcrylic() const { return m_default; }
    AcrylicSurface* customAcrylic() const { return m_custom; }
    ComboBox* tintChoice() const { return m_tint; }
    // The list is returned by value. QList is implicitly shared, so the copy is cheap, and
    // changing it does not alter the page's own list.
    QList<Slider*> sliders() const { return m_sliders; }

private:
    AcrylicSurface* m_default = nullptr;
    AcrylicSurface* m_custom = nullptr;
    ComboBox* m_tint = nullptr;
    QList<Slider*> m_sliders;
};

// Keeps the crust and size choices as strings separate from the radio buttons, so chosenCrust and
// chosenSize return the stored value rather than reading the buttons.
class ExpanderPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit ExpanderPage(QWidget* parent = nullptr);
    Expander* crustExpander() const { return m_crust; }
    QLabel* crustSummary() const { return m_summary; }
    QList<QRadioButton*> radios() const { return m_radios; }
    Expander* programmaticExpander() const { return m_programmatic; }
    ToggleSwitch* programmaticSwitch() const { return m_switch; }
    CardHighlight* programmaticCard() const { return m_programmaticCard; }
    QString chosenCrust() const { return m_crustChoice; }
    QString chosenSize() const { return m_sizeChoice; }

private:
    void updateSummary();
    Expander* m_crust = nullptr;
    QLabel* m_summary = nullptr;
    QList<QRadioButton*> m_radios;
    Expander* m_programmatic = nullptr;
    ToggleSwitch* m_switch = nullptr;
    CardHighlight* m_programmaticCard = nullptr;
    // These defaults are reported until the page stores another choice.
    QString m_crustChoice = QStringLiteral("Whole wheat");
    QString m_sizeChoice = QStringLiteral("Pan");
};

class ProgressIndicatorsPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit ProgressIndicatorsPage(QWidget* parent = nullptr);
    double value() const { return m_value; }
    void setValue(double value);
    Slider* slider() const { return m_slider; }
    QLabel* label() const { return m_label; }
    ProgressBar* bar() const { return m_bar; }
    ProgressRing* ring() const { return m_ring; }
    CardHighlight* determinateCard() const { return m_card; }

private:
    // Starts at 0. value() returns this field directly and does not ask the slider, bar or ring.
    double m_value = 0;
    Slider* m_slider = nullptr;
    QLabel* m_label = nullptr;
    ProgressBar* m_bar = nullptr;
    ProgressRing* m_ring = nullptr;
    CardHighlight* m_card = nullptr;
};

// The 81 sample contacts: 27 groups of first name, family name and company.
const QStringList& contacts();

// Holds three tile lists indexed 0 to 2. The second selection is stored as a list of strings, the
// first and third as single strings.
class TilesPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit TilesPage(QWidget* parent = nullptr);
    // QList::value returns an empty list for an index outside 0 to 2 instead of failing.
    QList<ListTile*> tiles(int list) const { return m_tiles.value(list); }
    QString selection1() const { return m_selection1; }
    QStringList selection2() const { return m_selection2; }
    QString selection3() const { return m_selection3; }
    QStringList shuffledIcons() const { return m_shuffled; }

private:
    void refresh();
    // The three empty inner lists are created up front, so indexes 0 to 2 exist before any tile is
    // added.
    QList<QList<ListTile*>> m_tiles{{}, {}, {}};
    QString m_selection1;
    QStringList m_selection2;
    QString m_selection3;
    QStringList m_shuffled;
};

// --- Theming ----------------------------------------------------------------------------

class ColorsPage : public ScrollablePage {
    Q_OBJECT
public:
    // Built through ScrollablePage's hooks rather than GalleryFrame. Among the pages in this
    // header, only this one overrides the bottom-bar hook.
    explicit ColorsPage(QWidget* parent = nullptr);

protected:
    QWidget* buildHeader() override;
    QList<QWidget*> buildScrollable() override;
    QWidget* buildBottomBar() override;
};

// Shows "Copied " and the text over the page for two seconds.
void showCopiedSnackbar(QWidget* context, const QString& copied);

// Getters return the filter box and the current list of tile buttons. shownIcons is defined out of
// line rather than returning a stored list.
class IconsPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit IconsPage(QWidget* parent = nullptr);
    QLineEdit* filterBox() const { return m_filter; }
    // Keys of the tiles shown now, in order.
    QStringList shownIcons() const;
    QList<FocusBorderButton*> tiles() const { return m_tileButtons; }

private:
    void rebuildGrid();
    QLineEdit* m_filter = nullptr;
    QWidget* m_grid = nullptr;
    QList<FocusBorderButton*> m_tileButtons;
};

// A plain QWidget rather than a GalleryFrame or Page, so GalleryFrame's header, scroll column and
// add helpers are not part of it.
class TypographyPage : public QWidget {
    Q_OBJECT
public:
    explicit TypographyPage(QWidget* parent = nullptr);
    Slider* scaleSlider() const { return m_slider; }
    QLabel* scaleLabel() const { return m_scaleLabel; }
    ComboBox* colorChoice() const { return m_color; }
    QList<QLabel*> samples() const { return m_samples; }
    // Static, so the ramp styles can be read without a page instance.
    static QList<TextStyle> rampStyles();

private:
    void restyle();
    Slider* m_slider = nullptr;
    QLabel* m_scaleLabel = nullptr;
    ComboBox* m_color = nullptr;
    QList<QLabel*> m_samples;
    // Default-constructed, so it is an invalid QColor until the page assigns one.
    QColor m_textColor;
    // A scale factor starting at 1, stored separately from the slider's own value.
    double m_scale = 1;
};

// Derives from Page directly rather than from GalleryFrame.
class RevealFocusPage : public Page {
    Q_OBJECT
public:
    explicit RevealFocusPage(QWidget* parent = nullptr);
    QList<FocusBorderButton*> cards() const { return m_cards; }
    QPushButton* focusButton() const { return m_focus; }

private:
    QList<FocusBorderButton*> m_cards;
    QPushButton* m_focus = nullptr;
};

// --- Popups -----------------------------------------------------------------------------

class ContentDialogPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit ContentDialogPage(QWidget* parent = nullptr);
    QPushButton* showButton() const { return m_show; }
    QLabel* resultLabel() const { return m_result; }
    ContentDialog* dialog() const { return m_dialog; }

private:
    QPushButton* m_show = nullptr;
    QLabel* m_result = nullptr;
    // QPointer clears itself when the dialog object is destroyed, so dialog() then returns null
    // instead of a dangling pointer.
    QPointer<ContentDialog> m_dialog;
};

// Holds three flyouts, a cart Flyout, a MenuFlyout and a context Flyout, and each has its own
// public open method.
class Flyout2Screen : public GalleryFrame {
    Q_OBJECT
public:
    explicit Flyout2Screen(QWidget* parent = nullptr);
    // Static, so placements and their names can be read without an instance.
    static QList<FlyoutPlacement> placements();
    static QString placementName(FlyoutPlacement placement);

    ToggleSwitch* barrierSwitch() const { return m_barrier; }
    ToggleSwitch* pointerSwitch() const { return m_pointer; }
    ToggleSwitch* escSwitch() const { return m_esc; }
    ComboBox* placementChoice() const { return m_placement; }
    QPushButton* cartButton() const { return m_cartButton; }
    QPushButton* optionsButton() const { return m_optionsButton; }
    Flyout* cartFlyout() const { return m_cart; }
    MenuFlyout* menuFlyout() const { return m_menu; }
    Flyout* contextFlyout() const { return m_context; }
    QLabel* cartDisplaying() const { return m_cartLabel; }
    QLabel* menuDisplaying() const { return m_menuLabel; }
    QWidget* logo() const { return m_logo; }
    // Applies the switches and placement to a button flyout and opens it at its button.
    void openCart();
    void openMenu();
    void openContextMenu(const QPoint& globalPos);

private:
    // Being const, it may change the flyout passed in but not this page's own members.
    void configure(Flyout* flyout) const;
    ToggleSwitch* m_barrier = nullptr;
    ToggleSwitch* m_pointer = nullptr;
    ToggleSwitch* m_esc = nullptr;
    ComboBox* m_placement = nullptr;
    QPushButton* m_cartButton = nullptr;
    QPushButton* m_optionsButton = nullptr;
    Flyout* m_cart = nullptr;
    MenuFlyout* m_menu = nullptr;
    Flyout* m_context = nullptr;
    QLabel* m_cartLabel = nullptr;
    QLabel* m_menuLabel = nullptr;
    QWidget* m_logo = nullptr;
    // Defaults to TopCenter, independently of whatever the placement combo shows.
    FlyoutPlacement m_chosen = FlyoutPlacement::TopCenter;
};

// Overrides only the header and scrollable hooks of ScrollablePage.
class TooltipPage : public ScrollablePage {
    Q_OBJECT
public:
    explicit TooltipPage(QWidget* parent = nullptr);

protected:
    QWidget* buildHeader() override;
    QList<QWidget*> buildScrollable() override;
};

// --- Command bar and info bar -----------------------------------------------------------


class CommandBarsPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit CommandBarsPage(QWidget* parent = nullptr);
    // The bars of the nine sections, in order.
    QList<CommandBar*> bars() const { return m_bars; }
    // The header bar is stored outside m_bars, so bars() never includes it.
    CommandBar* headerBar() const { return m_headerBar; }

private:
    QList<CommandBar*> m_bars;
    CommandBar* m_headerBar = nullptr;
};

class InfoBarsPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit InfoBarsPage(QWidget* parent = nullptr);
    QPushButton* showButton() const { return m_show; }
    InfoBar* firstBar() const { return m_first; }
    InfoBar* secondBar() const { return m_second; }
    CheckBox* firstOpen() const { return m_firstOpen; }
    // Is open, Is long, Has action button, Is icon visible.
    QList<CheckBox*> secondChecks() const { return m_secondChecks; }
    ComboBox* severityChoice() const { return m_severity; }
    CardHighlight* firstCard() const { return m_firstCard; }
    CardHighlight* secondCard() const { return m_secondCard; }
    // Static, so the long text can be read without a page.
    static QString longMessage();

private:
    void refresh();
    QPushButton* m_show = nullptr;
    InfoBar* m_first = nullptr;
    InfoBar* m_second = nullptr;
    CheckBox* m_firstOpen = nullptr;
    QList<CheckBox*> m_secondChecks;
    ComboBox* m_severity = nullptr;
    CardHighlight* m_firstCard = nullptr;
    CardHighlight* m_secondCard = nullptr;
    // A stored severity starting at Info; no getter in this header exposes it.
    InfoSeverity m_sev = InfoSeverity::Info;
};

// --- Inputs ---------------------------------------------------------------------------

class ButtonPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit ButtonPage(QWidget* parent = nullptr);
    QPushButton* standardButton() const { return m_standard; }
    FilledButton* filledButton() const { return m_filled; }
    IconButton* iconButton() const { return m_icon; }
    ToggleButton* toggleButton() const { return m_toggle; }
    QList<ChoiceRadioButton*> radios() const { return m_radios; }
    QList<DropDownButton*> dropDowns() const { return m_dropDowns; }
    // Standard, filled, icon, toggle, radio.
    QList<ToggleSwitch*> disabledSwitches() const { return m_switches; }
    // Returns -1 until the page records a radio index.
    int selectedRadio() const { return m_radio; }
    // A stored flag starting at false, not read from the toggle button.
    bool toggleState() const { return m_toggleOn; }

private:
    void refresh();
    QPushButton* m_standard = nullptr;
    FilledButton* m_filled = nullptr;
    IconButton* m_icon = nullptr;
    ToggleButton* m_toggle = nullptr;
    QList<ChoiceRadioButton*> m_radios;
    QList<DropDownButton*> m_dropDowns;
    QList<ToggleSwitch*> m_switches;
    bool m_toggleOn = false;
    int m_radio = -1;
};

// Records the three-state box's value as std::optional<bool>, where no value stands for the
// indeterminate state that threeStateNext in gallery_rules can return.
class CheckBoxPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit CheckBoxPage(QWidget* parent = nullptr);
    CheckBox* twoState() const { return m_two; }
    CheckBox* threeState() const { return m_three; }
    // Two-state, three-state.
    QList<ToggleSwitch*> disabledSwitches() const { return m_switches; }
    TreeView* tree() const { return m_tree; }
    std::optional<bool> threeStateValue() const { return m_threeValue; }

private:
    CheckBox* m_two = nullptr;
    CheckBox* m_three = nullptr;
    QList<ToggleSwitch*> m_switches;
    TreeView* m_tree = nullptr;
    // Starts at false, the unticked state.
    std::optional<bool> m_threeValue = false;
};

class SliderPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit SliderPage(QWidget* parent = nullptr);
    ToggleSwitch* disabledSwitch() const { return m_disabled; }
    Slider* horizontal() const { return m_horizontal; }
    Slider* vertical() const { return m_vertical; }
    QLabel* horizontalOutput() const { return m_hOut; }
    QLabel* verticalOutput() const { return m_vOut; }

private:
    ToggleSwitch* m_disabled = nullptr;
    Slider* m_horizontal = nullptr;
    Slider* m_vertical = nullptr;
    QLabel* m_hOut = nullptr;
    QLabel* m_vOut = nullptr;
};

class ToggleSwitchPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit ToggleSwitchPage(QWidget* parent = nullptr);
    ToggleSwitch* disabledSwitch() const { return m_disabled; }
    ToggleSwitch* first() const { return m_first; }
    ToggleSwitch* second() const { return m_second; }
    ProgressRing* ring() const { return m_ring; }

private:
    ToggleSwitch* m_disabled = nullptr;
    ToggleSwitch* m_first = nullptr;
    ToggleSwitch* m_second = nullptr;
    ProgressRing* m_ring = nullptr;
};

// --- Forms ----------------------------------------------------------------------------

class TextBoxPage : public ScrollablePage {
    Q_OBJECT
public:
    // Like TooltipPage, it builds only through ScrollablePage's header and scrollable hooks.
    explicit TextBoxPage(QWidget* parent = nullptr);

protected:
    QWidget* buildHeader() override;
    QList<QWidget*> buildScrollable() override;
};

// Stores one optional date per slot, where no value means nothing has been stored for that slot
// yet.
class DatePickerPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit DatePickerPage(QWidget* parent = nullptr);
    QList<DatePicker*> pickers() const { return m_pickers; }
    QList<std::optional<QDate>> dates() const { return m_dates; }

private:
    QList<DatePicker*> m_pickers;
    // Two slots, both empty at construction. dates() returns them even while the pickers list is
    // still empty.
    QList<std::optional<QDate>> m_dates{std::nullopt, std::nullopt};
};

class TimePickerPage : public GalleryFrame {
    Q_OBJECT
public:
    explicit TimePickerPage(QWidget* parent = nullptr);
    QList<TimePicker*> pickers() const { return m_pickers; }
    QList<std::optional<QTime>> times() const { return m_times; }

private:
    QList<TimePicker*> m_pickers;
    // Three empty slots from the start, one more than the date page has.
    QList<std::optional<QTime>> m_times{std::nullopt, std::nullopt, std::nullopt};
};

} // namespace zorvu::gallery
