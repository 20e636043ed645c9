/*
 * Records a new hotkey combination while the dialog is open. start() clears the held keys and
 * opens the dialog. eventFilter() then claims key events for widgets of the dialog's window, but
 * only while this dialog is the topmost overlay there, and keyDown() and keyUp() keep m_held, the
 * table rows currently down. Each press rebuilds the combination from m_held and the event's
 * modifier flags, shows it in the box and enables OK. The finished signal passes the latest
 * recording to the callback once, and only when OK ended the dialog.
 */
#include "app/record_hot_key_dialog.h"

#include "core/l10n/l10n.h"
#include "platform/key_press.h"
#include "ui/app_theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu::app {

namespace {

constexpr int kDialogWidth = 320;
constexpr QSize kBoxSize(100, 60);

// Turns a Qt key event into its row of the key table from the scan code, virtual key, Qt key and
// keypad flag. A null result makes the callers ignore the event.
const KeyRow* rowOf(const QKeyEvent* event)
{
    return keyForPress(event->nativeScanCode(), event->nativeVirtualKey(), event->key(),
                       event->modifiers().testFlag(Qt::KeypadModifier));
}

} // namespace

RecordHotKeyDialog::RecordHotKeyDialog(QWidget* owner, Callback callback)
    : ContentDialog(owner), m_callback(std::move(callback)), m_box(new QLabel)
{
    setObjectName(QStringLiteral("recordHotKeyDialog"));
    setPanelSize(kDialogWidth, QSize(kDialogWidth, QWIDGETSIZE_MAX));

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* prompt = new QLabel(QStringLiteral("请按下想修改的键位"));
    prompt->setTextFormat(Qt::PlainText);
    prompt->setFont(AppTheme::textFont(TextStyle::Body));
    layout->addWidget(prompt);

    m_box->setObjectName(QStringLiteral("recordedKey"));
    m_box->setTextFormat(Qt::PlainText);
    m_box->setFixedSize(kBoxSize);
    m_box->setAlignment(Qt::AlignCenter);
    m_box->setWordWrap(true);
    m_box->setFont(AppTheme::textFont(TextStyle::Caption));
    m_box->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 4px; padding: 2px; }")
                             .arg(AppTheme::strokeColor().name()));
    layout->addWidget(m_box);
    setContentWidget(content);

    const S& s = S::current();
    setPrimaryButtonText(s.OK());
    setCloseButtonText(s.Cancel());
    setDefaultButton(Result::Primary);
    // OK stays disabled until a first combination is recorded; the finished handler still checks
    // m_recorded, so a primary result without a recording passes nothing on.
    button(Result::Primary)->setEnabled(false);

    connect(this, &ContentDialog::finished, this, [this](Result result) {
        if (result == Result::Primary && m_recorded && m_callback) {
            // At most once, however the dialog is ended again.
            const Callback callback = std::exchange(m_callback, nullptr);
            callback(*m_recorded);
        }
    });
    // Because of this attribute, the dialog deletes itself once closed, so a caller must not use
    // its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
}

QWidget* RecordHotKeyDialog::initialFocus()
{
    // OK starts disabled; the focus must still land inside the dialog.
    return button(Result::Close);
}

void RecordHotKeyDialog::start()
{
    // Starts with no held keys, so only presses made while the dialog is open build the
    // combination.
    m_held.clear();
    // The overlay watches the whole application while open; its filter is where the keys are
    // taken.
    open();
}

QString RecordHotKeyDialog::describe(const HotKey& combination)
{
    QStringList parts;
    for (KeyModifier modifier : combination.modifiers)
        parts << modifierName(modifier);
    parts << QLatin1StringView(combination.key->name);
    // Spaces let a long combination wrap inside the small box.
    return parts.join(QStringLiteral(" + "));
}

bool RecordHotKeyDialog::isMine(QObject* watched) const
{
    // Widgets only: a press reaches the window first and then its focus widget.
    auto* widget = qobject_cast<QWidget*>(watched);
    // The dialog's own window must match, and this dialog must be the topmost overlay, so a dialog
    // stacked above it keeps its keys.
    return widget && widget->window() == window() && ModalOverlay::topmostFor(window()) == this;
}

bool RecordHotKeyDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Closed: every event passes straight to the base filter and no key is recorded.
    if (!isOpen())
        return ContentDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        if (isMine(watched)) {
            // No shortcut of the window takes a key away from the recorder.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (isMine(watched)) {
            keyDown(static_cast<QKeyEvent*>(event));
            return true;
        }
        break;
    case QEvent::KeyRelease:
        if (isMine(watched)) {
            keyUp(static_cast<QKeyEvent*>(event));
            return true;
        }
        break;
    case QEvent::WindowDeactivate:
        // Releases made in another window never reach us.
        if (watched == window())
            m_held.clear();
        break;
    default:
        break;
    }
    return ContentDialog::eventFilter(watched, event);
}

void RecordHotKeyDialog::keyDown(const QKeyEvent* event)
{
    const KeyRow* pressed = rowOf(event);
    if (!pressed)
        return;
    // Auto-repeat presses arrive again for a key that is already down; this check keeps each row
    // in m_held only once.
    if (!m_held.contains(pressed))
        m_held.append(pressed);

    const Qt::KeyboardModifiers flags = event->modifiers();
    QList<KeyModifier> modifiers;
    auto heldAs = [this](KeyModifier modifier) {
        for (const KeyRow* row : m_held) {
            if (row->isModifier && row->modifier == modifier)
                return true;
        }
        return false;
    };
    // This fixed order sets how the modifiers of a combination are listed, whatever order they
    // were pressed in. Caps lock and fn have no Qt flag, so they count only while their own key is
    // held.
    const std::pair<KeyModifier, Qt::KeyboardModifier> order[] = {
        {KeyModifier::capsLock, Qt::NoModifier}, {KeyModifier::shift, Qt::ShiftModifier},
        {KeyModifier::control, Qt::ControlModifier}, {KeyModifier::alt, Qt::AltModifier},
        {KeyModifier::meta, Qt::MetaModifier}, {KeyModifier::fn, Qt::NoModifier}};
    for (const auto& [modifier, flag] : order) {
        // A modifier counts when its row is held or when the event reports its flag, so a modifier
        // that went down before the dialog opened, and so is missing from m_held, still counts.
        if (heldAs(modifier) || (flag != Qt::NoModifier && flags.testFlag(flag)))
            modifiers << modifier;
    }

    // The first held key of the table that is not a modifier held as one.
    const KeyRow* key = nullptr;
    // Table order, not press order, picks the key. Example: with Shift and A held, modifiers
    // becomes [shift], the Shift row is skipped, and A is the key. Shift held alone finds no key,
    // so the earlier recording and the box stay as they were.
    for (const KeyRow& row : keyTable()) {
        if (m_held.contains(&row) && !(row.isModifier && modifiers.contains(row.modifier))) {
            key = &row;
            break;
        }
    }
    if (!key)
        return;
    m_recorded = HotKey{key, modifiers};
    m_box->setText(describe(*m_recorded));
    button(Result::Primary)->setEnabled(true);
}

void RecordHotKeyDialog::keyUp(const QKeyEvent* event)
{
    // An auto-repeat release comes while the key is still down; acting on it would drop a held key
    // from the combination.
    if (event->isAutoRepeat())
        return;
    // removeAll is harmless for a release whose press was never seen, such as one for a key
    // pressed before the dialog opened.
    if (const KeyRow* released = rowOf(event))
        m_held.removeAll(released);
}

} // namespace zorvu::app
