/*
 * Four painted input widgets. ComboBox is a push button that keeps its own item list (text,
 * optional colour swatch, data) alongside checkable actions in a MenuFlyout, paints the current
 * item, swatch and chevron itself, and maps a picked action back to an index by its position.
 * EditableComboBox puts a frameless line edit and a chevron button in a painted frame, fills the
 * edit from the menu, and reports focus loss except when the move comes from its own popup or a
 * window switch. ComboBoxFormField pairs a ComboBox with a validation message; CheckBox is a
 * painted check box that can show and propose an indeterminate state.
 */
#include "ui/combo_box.h"

#include "ui/app_theme.h"
#include "ui/paint_helpers.h"
#include "ui/icons.h"
#include "ui/menu_flyout.h"

#include <QAction>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace zorvu {

namespace {
// Shared by sizeHint and paintEvent: side padding, chevron size and the gap between parts.
constexpr int kPadding = 11;
constexpr int kChevron = 12;
constexpr int kGap = 8;
} // namespace

// Drawn in device pixels and tagged with the ratio: side 16 at ratio 2 makes a 32x32 pixmap shown
// at 16x16 logical pixels, sharp on dense screens.
QPixmap colorBoxPixmap(const QColor& color, int side, qreal radius, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // Transparent first, so the rounded corners stay see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(0, 0, side, side), radius, radius);
    return pixmap;
}

ComboBox::ComboBox(QWidget* parent) : QPushButton(parent), m_menu(new MenuFlyout(this))
{
    setCursor(Qt::PointingHandCursor);
    m_menu->setPlacement(FlyoutPlacement::BottomLeft);
    connect(this, &QPushButton::clicked, this, &ComboBox::showPopup);
    // The menu's actions are in the same order as m_items, since addItem appends to both; an
    // action not in the list is ignored.
    connect(m_menu, &MenuFlyout::triggered, this, [this](QAction* action) {
        const int index = m_menu->items().indexOf(action);
        if (index < 0)
            return;
        setCurrentIndex(index);
        // activated follows currentIndexChanged and comes only from a pick in the menu;
        // setCurrentIndex alone never emits it.
        emit activated(index);
    });
}

void ComboBox::setPlaceholder(const QString& text)
{
    m_placeholder = text;
    // The placeholder counts towards the width hint, so the layout is asked to recompute.
    updateGeometry();
    update();
}

int ComboBox::addItem(const QString& text, const QColor& box, const QVariant& data)
{
    m_items.append({text, box, data});
    // A 16-px swatch with radius 4 at the current device ratio; an invalid colour gives no icon.
    QAction* action = m_menu->addToggleItem(text, false,
                                            box.isValid() ? QIcon(colorBoxPixmap(box, 16, 4, devicePixelRatioF())) : QIcon());
    action->setCheckable(true);
    updateGeometry();
    // The new item's position, the same in m_items and in the menu.
    return int(m_items.size()) - 1;
}

// Out-of-range indices, including -1 for no selection, give empty values.
QString ComboBox::itemText(int index) const { return index >= 0 && index < m_items.size() ? m_items[index].text : QString(); }
QColor ComboBox::itemColor(int index) const { return index >= 0 && index < m_items.size() ? m_items[index].color : QColor(); }
QVariant ComboBox::itemData(int index) const { return index >= 0 && index < m_items.size() ? m_items[index].data : QVariant(); }

// First match wins; -1 when no item holds that data.
int ComboBox::findData(const QVariant& data) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].data == data)
            return i;
    return -1;
}

void ComboBox::setCurrentIndex(int index)
{
    // Any out-of-range index, such as 5 with three items or -3, becomes -1: no selection, showing
    // the placeholder.
    if (index < -1 || index >= m_items.size())
        index = -1;
    // Check marks are synced before the equality test, so they are corrected even when the index
    // is unchanged.
    const QList<QAction*> actions = m_menu->items();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setChecked(i == index);
    // currentIndexChanged fires only on a real change.
    if (index == m_current)
        return;
    m_current = index;
    update();
    emit currentIndexChanged(index);
}

QString ComboBox::displayText() const
{
    // m_current is -1 or a valid index, as setCurrentIndex enforces.
    return m_current < 0 ? m_placeholder : m_items[m_current].text;
}

void ComboBox::setPopupColor(const QColor& color)
{
    m_menu->setBackgroundColor(color);
}

void ComboBox::showPopup()
{
    // A click while the list is open does nothing, and an empty list never opens.
    if (m_menu->isOpen() || m_items.isEmpty())
        return;
    // The list is at least as wide as the box.
    m_menu->setMinimumWidth(width());
    m_menu->showAt(this);
}

QSize ComboBox::sizeHint() const
{
    // Fits the widest of the placeholder and every item text, plus a swatch slot if any item has a
    // colour; widest text 100 with no swatch gives 11 + 100 + 8 + 12 + 11 = 142.
    int text = fontMetrics().horizontalAdvance(m_placeholder);
    bool anyBox = false;
    for (const Item& item : m_items) {
        text = std::max(text, fontMetrics().horizontalAdvance(item.text));
        anyBox |= item.color.isValid();
    }
    const int box = anyBox ? m_boxSize + kGap : 0;
    return {kPadding + box + text + kGap + kChevron + kPadding, std::max(32, m_boxSize + 10)};
}

QSize ComboBox::minimumSizeHint() const
{
    // Keeps 40 px for text between padding and chevron: 11 * 2 + 12 + 40 = 74.
    return {kPadding * 2 + kChevron + 40, sizeHint().height()};
}

void ComboBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fill alpha 8 while pressed, 21 under the mouse, 15 otherwise; pressed wins over hover.
    QColor fill(255, 255, 255, isDown() ? 8 : underMouse() ? 21 : 15);
    // Keyboard focus shows as the accent-coloured outline.
    p.setPen(QPen(hasFocus() ? AppTheme::currentAccent().light : AppTheme::strokeColor(), 1));
    p.setBrush(fill);
    // Half-pixel inset keeps the 1-px stroke sharp and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    int x = kPadding;
    // itemColor(-1) is invalid, so the placeholder never gets a swatch.
    const QColor box = itemColor(m_current);
    if (box.isValid()) {
        p.drawPixmap(x, (height() - m_boxSize) / 2, colorBoxPixmap(box, m_boxSize, 4, devicePixelRatioF()));
        x += m_boxSize + kGap;
    }
    // Text gets the room between swatch and chevron and is elided at the right when longer.
    const QRect textRect(x, 0, width() - x - kPadding - kChevron - kGap, height());
    // Disabled colour wins; otherwise the placeholder is drawn in the secondary colour.
    p.setPen(!isEnabled() ? AppTheme::disabledTextColor()
                          : m_current < 0 ? AppTheme::secondaryTextColor() : AppTheme::textColor());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(displayText(), Qt::ElideRight, textRect.width()));
    p.drawPixmap(width() - kPadding - kChevron, (height() - kChevron) / 2,
                 icons::pixmap(QString::fromLatin1(icons::ChevronDown), kChevron, AppTheme::secondaryTextColor(),
                               devicePixelRatioF()));
}

// ---------------------------------------------------------------------------------------

EditableComboBox::EditableComboBox(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit), m_open(new QPushButton), m_menu(new MenuFlyout(this))
{
    // WA_Hover repaints on enter and leave, which the underMouse() fill in paintEvent needs.
    setAttribute(Qt::WA_Hover);
    // Focus given to the box passes to the edit.
    setFocusProxy(m_edit);
    auto* layout = new QHBoxLayout(this);
    // Margins of 1 keep the children inside the painted 1-px border; the right margin of 4 spaces
    // the chevron from it.
    layout->setContentsMargins(1, 1, 4, 1);
    layout->setSpacing(0);
    m_edit->setFrame(false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding-left: 10px; }"));
    m_edit->setMinimumHeight(30);
    // The filter watches the edit's focus changes to emit focusLost and repaint the border.
    m_edit->installEventFilter(this);
    m_open->setFlat(true);
    // NoFocus keeps a click on the chevron from taking focus away from the edit.
    m_open->setFocusPolicy(Qt::NoFocus);
    m_open->setCursor(Qt::PointingHandCursor);
    m_open->setFixedSize(24, 24);
    m_open->setIcon(icons::icon(QString::fromLatin1(icons::ChevronDown), AppTheme::secondaryTextColor()));
    m_open->setIconSize(QSize(kChevron, kChevron));
    m_open->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_open, 0, Qt::AlignVCenter);
    m_menu->setPlacement(FlyoutPlacement::BottomLeft);
    connect(m_open, &QPushButton::clicked, this, &EditableComboBox::showPopup);
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { emit submitted(m_edit->text()); });
    // A pick copies the item text into the edit and reports its index; submitted comes only from
    // Return.
    connect(m_menu, &MenuFlyout::triggered, this, [this](QAction* action) {
        const int index = m_menu->items().indexOf(action);
        if (index < 0)
            return;
        m_edit->setText(action->text());
        emit activated(index);
    });
}

void EditableComboBox::setPlaceholder(const QString& text)
{
    m_edit->setPlaceholderText(text);
}

int EditableComboBox::addItem(const QString& text, const QVariant& data)
{
    // Items live as menu actions; m_data runs parallel to them by index.
    m_menu->addItem(text);
    m_data.append(data);
    return int(m_data.size()) - 1;
}

QString EditableComboBox::itemText(int index) const
{
    const QList<QAction*> actions = m_menu->items();
    return index >= 0 && index < actions.size() ? actions[index]->text() : QString();
}

QVariant EditableComboBox::itemData(int index) const
{
    // QList::value gives an empty QVariant for an out-of-range index.
    return m_data.value(index);
}

QString EditableComboBox::text() const
{
    return m_edit->text();
}

void EditableComboBox::setText(const QString& text)
{
    m_edit->setText(text);
}

void EditableComboBox::showPopup()
{
    // Nothing opens while disabled, already open or without items.
    if (!isEnabled() || m_menu->isOpen() || m_data.isEmpty())
        return;
    m_menu->setMinimumWidth(width());
    m_menu->showAt(this);
}

bool EditableComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // Opening our own list takes the keyboard for a moment, and another window taking it
    // leaves the box where it was: neither is a focus loss.
    const auto reason = event->type() == QEvent::FocusOut ? static_cast<QFocusEvent*>(event)->reason() : Qt::OtherFocusReason;
    // A FocusOut counts only when neither the popup nor a window switch caused it and the list is
    // closed; every other FocusOut, and each FocusIn, only repaints.
    if (watched == m_edit && event->type() == QEvent::FocusOut && reason != Qt::PopupFocusReason
        && reason != Qt::ActiveWindowFocusReason && !m_menu->isOpen()) {
        emit focusLost(m_edit->text());
    }
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is never consumed, so the edit handles focus as usual.
    return QWidget::eventFilter(watched, event);
}

void EditableComboBox::changeEvent(QEvent* event)
{
    // The fill alpha depends on the enabled state, so the frame repaints.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void EditableComboBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border follows the edit's focus, not the container's.
    p.setPen(QPen(m_edit->hasFocus() ? AppTheme::currentAccent().light : AppTheme::strokeColor(), 1));
    // Fill alpha 6 when disabled, 21 hovered, 15 otherwise; disabled wins.
    p.setBrush(QColor(255, 255, 255, !isEnabled() ? 6 : underMouse() ? 21 : 15));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

ComboBoxFormField::ComboBoxFormField(QWidget* parent) : QWidget(parent), m_box(new ComboBox), m_message(new QLabel)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Plain text, so a validator's message is never read as markup.
    m_message->setTextFormat(Qt::PlainText);
    // The error colour lightened to 130% for the message.
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::severityPrimaryColor(InfoSeverity::Error).lighter(130).name()));
    m_message->hide();
    layout->addWidget(m_box, 0, Qt::AlignLeft);
    layout->addWidget(m_message);
    // Any index change re-validates; activated is passed on for picks from the menu.
    connect(m_box, &ComboBox::currentIndexChanged, this, &ComboBoxFormField::validate);
    connect(m_box, &ComboBox::activated, this, &ComboBoxFormField::activated);
}

void ComboBoxFormField::setValidator(Validator validator)
{
    m_validator = std::move(validator);
    // A new validator applies at once to the current value.
    validate();
}

void ComboBoxFormField::setValue(const QString& text)
{
    int found = -1;
    // The loop runs to the end, so with duplicate texts the last match is chosen; no match gives
    // -1, which clears the selection.
    for (int i = 0; i < m_box->count(); ++i)
        if (m_box->itemText(i) == text)
            found = i;
    m_box->setCurrentIndex(found);
    // Validated here too, because setCurrentIndex emits nothing when the index is unchanged.
    validate();
}

QString ComboBoxFormField::value() const
{
    return m_box->currentText();
}

QString ComboBoxFormField::message() const
{
    return m_message->text();
}

void ComboBoxFormField::validate()
{
    // No validator gives an empty message, which hides the label.
    const QString message = m_validator ? m_validator(value()) : QString();
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

// ---------------------------------------------------------------------------------------

CheckBox::CheckBox(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    // Checkable from the start, so clicks go through nextCheckState.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

std::optional<bool> CheckBox::value() const
{
    // Indeterminate wins over the checked flag, which setValue leaves false in that state.
    if (m_indeterminate)
        return std::nullopt;
    return isChecked();
}

void CheckBox::setValue(std::optional<bool> value)
{
    // nullopt means indeterminate, with the checked flag under it set false.
    m_indeterminate = !value.has_value();
    setChecked(value.value_or(false));
    update();
}

void CheckBox::nextCheckState()
{
    // Two-state mode toggles as usual. In three-state mode a click changes nothing itself: it
    // proposes the opposite of the checked state, or nullopt while indeterminate, and the owner
    // applies a value through setValue.
    if (!m_threeState) {
        QAbstractButton::nextCheckState();
        return;
    }
    emit proposed(m_indeterminate ? std::nullopt : std::optional<bool>(!isChecked()));
}

QSize CheckBox::sizeHint() const
{
    // A 20-px box, an 8-px gap plus the text when there is text, and 2 px spare: text 60 px wide
    // gives 90 x 32.
    const int textWidth = text().isEmpty() ? 0 : 8 + fontMetrics().horizontalAdvance(text());
    return {20 + textWidth + 2, 32};
}

void CheckBox::enterEvent(QEnterEvent* event)
{
    // Tracked here for the hover look passed to paintTickBox.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CheckBox::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertically centred 20x20 box at x = 1.
    const QRectF box(1, (height() - 20) / 2.0, 20, 20);
    const QColor accent = AppTheme::currentAccent().light;
    // Indeterminate draws a filled box with a short bar inset 6 px on each side; the other states
    // go to paintTickBox.
    if (m_indeterminate) {
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? accent : AppTheme::disabledTextColor());
        p.drawRoundedRect(box, 4, 4);
        p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(box.left() + 6, box.center().y()), QPointF(box.right() - 6, box.center().y()));
    } else {
        paintTickBox(p, box, isChecked(), m_hovered, isEnabled());
    }
    // Keyboard focus adds a white ring 2 px outside the box.
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 5, 5);
    }
    p.setPen(isEnabled() ? AppTheme::textColor() : AppTheme::disabledTextColor());
    // Text starts 8 px after the box, at x = 29, matching the gap in sizeHint.
    p.drawText(QRect(int(box.right()) + 8, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace zorvu
