/*
 * Provides a modal layer over a whole window and a dialog built on it. When opened, ModalOverlay
 * reparents itself onto its owner's window, dims it, centres a panel, swallows input meant for the
 * window below and keeps focus inside the panel. A shared list in opening order makes only the
 * topmost open overlay of a window filter focus and shortcuts, and lets the overlay below take
 * focus back on close. ContentDialog fills the panel with a title row, text or a custom widget,
 * and up to three footer buttons. It reports through buttonClicked and finished, and done closes
 * it. openDeleteConfirmation wires up a typical one-shot dialog.
 */
#include "ui/content_dialog.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "ui/app_theme.h"
#include "ui/button_colors.h"
#include "ui/buttons.h"
#include "ui/plain_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// Gap kept between the panel and the window edges; it also caps the panel size.
constexpr int kWindowMargin = 24;
constexpr int kRadius = 8;
constexpr int kDialogWidth = 368;
constexpr int kDialogMaxHeight = 756;

QList<QPointer<ModalOverlay>>& openOverlays()
{
    // Kept in opening order. QPointer entries turn null when an overlay is destroyed, and those
    // nulls are purged on open and in the destructor.
    static QList<QPointer<ModalOverlay>> overlays;
    return overlays;
}

QWidget* firstFocusable(QWidget* root)
{
    if (!root)
        return nullptr;
    QList<QWidget*> candidates{root};
    // findChildren searches all descendants, so nested widgets count too, after the root itself.
    candidates += root->findChildren<QWidget*>();
    for (QWidget* w : candidates) {
        // A widget with a focus proxy is skipped; its proxy can still be picked on its own.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && !w->focusProxy())
            return w;
    }
    return nullptr;
}

} // namespace

void styleFilledButton(QPushButton* button, const QColor& fill)
{
    button->setStyleSheet(pushButtonStyleSheet(filledButtonColors(fill)));
}

void styleDialogButton(QPushButton* button, bool accent)
{
    // The default button gets accent colours; the other buttons get plain ones.
    if (accent) {
        const AccentColor a = AppTheme::instance().accent();
        button->setStyleSheet(pushButtonStyleSheet(accentButtonColors(a), a.lighter));
    } else {
        button->setStyleSheet(pushButtonStyleSheet(plainButtonColors(), AppTheme::strokeColor()));
    }
}

// ---- ModalOverlay

ModalOverlay::ModalOverlay(QWidget* owner) : QWidget(owner), m_owner(owner), m_panel(new QWidget(this))
{
    hide();
    // StrongFocus lets the overlay hold focus itself when the panel has nothing focusable.
    setFocusPolicy(Qt::StrongFocus);
    m_panel->installEventFilter(this);
    if (owner) {
        // After opening, the overlay is a child of the window, not of the owner, so the owner's
        // death does not delete it. Blocking signals keeps observers from getting an outcome.
        // closeOverlay removes the event filters before deferred deletion.
        connect(owner, &QObject::destroyed, this, [this] {
            // The owner is gone and so is everyone who cared about the outcome: leave quietly.
            blockSignals(true);
            closeOverlay();
            deleteLater();
        });
    }
}

ModalOverlay::~ModalOverlay()
{
    openOverlays().removeAll(this);
    openOverlays().removeAll(nullptr);
}

void ModalOverlay::setPanelSize(int preferredWidth, const QSize& maximum)
{
    // A preferred width of 0 or less falls back to the panel's size hint.
    m_preferredWidth = preferredWidth;
    m_maximum = maximum;
    relayout();
}

ModalOverlay* ModalOverlay::topmostFor(const QWidget* window)
{
    const auto& overlays = openOverlays();
    // Walks from the end, so it returns the most recently opened overlay still open on that
    // window. Overlays on other windows are ignored.
    for (auto it = overlays.crbegin(); it != overlays.crend(); ++it) {
        if (*it && (*it)->m_open && (*it)->m_window == window)
            return *it;
    }
    return nullptr;
}

void ModalOverlay::openOverlay()
{
    if (m_open)
        return;
    if (!m_owner) {
        ddErr(QStringLiteral("ModalOverlay: opened without an owner"));
        return;
    }
    QWidget* window = m_owner->window();
    // Restored on close if no other overlay on the window takes focus.
    m_previousFocus = QApplication::focusWidget();
    // Reparented so the overlay can cover the whole window, not just the owner's area.
    if (parentWidget() != window)
        setParent(window);
    m_window = window;
    window->installEventFilter(this);
    // The window filter follows resizes. The application-wide filter sees focus and shortcut
    // events of every widget.
    qApp->installEventFilter(this);
    openOverlays().removeAll(nullptr);
    // Appended last, so topmostFor now returns this overlay for its window.
    openOverlays().append(this);
    m_open = true;
    setGeometry(window->rect());
    show();
    raise();
    relayout();
    focusInside();
}

void ModalOverlay::closeOverlay()
{
    if (!m_open)
        return;
    m_open = false;
    // Removed from the list before topmostFor runs, so the lookup finds the overlay below, not
    // this one.
    openOverlays().removeAll(this);
    qApp->removeEventFilter(this);
    if (m_window)
        m_window->removeEventFilter(this);
    hide();
    if (ModalOverlay* below = topmostFor(m_window))
        below->focusInside();
    else if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
}

bool ModalOverlay::owns(const QWidget* widget) const
{
    return widget == this || isAncestorOf(widget);
}

void ModalOverlay::relayout()
{
    // Example: a 500x400 window gives 452x352. A dialog of width 368 and max 368x756 gets w = 368,
    // and a 600 px tall panel is cut to 352.
    const QRect available = rect().adjusted(kWindowMargin, kWindowMargin, -kWindowMargin, -kWindowMargin);
    int w = m_preferredWidth > 0 ? m_preferredWidth : m_panel->sizeHint().width();
    w = std::max(0, std::min({w, m_maximum.width(), available.width()}));
    // Panels with height-for-width are measured at the clamped width, so wrapped text gets its
    // real height.
    int h = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(w) : -1;
    if (h < 0)
        h = m_panel->sizeHint().height();
    h = std::max(0, std::min({h, m_maximum.height(), available.height()}));
    QRect r(0, 0, w, h);
    r.moveCenter(rect().center());
    m_panel->setGeometry(r);
    update();
}

void ModalOverlay::focusInside()
{
    if (!m_open)
        return;
    // Focus already inside stays where it is, so a repeated call does not move it away from the
    // user's choice.
    if (QWidget* f = QApplication::focusWidget(); f && owns(f))
        return;
    QWidget* target = initialFocus();
    (target ? target : this)->setFocus(Qt::OtherFocusReason);
}

void ModalOverlay::paintPanel(QPainter& painter, const QRect& panelRect)
{
    painter.setPen(QPen(AppTheme::strokeColor(), 1));
    painter.setBrush(AppTheme::surfaceColor());
    painter.drawRoundedRect(QRectF(panelRect).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void ModalOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Half-transparent black (alpha 128) over the whole window.
    p.fillRect(rect(), QColor(0, 0, 0, 0x80));
    p.setRenderHint(QPainter::Antialiasing);
    paintPanel(p, m_panel->geometry());
}

// The barrier swallows every click: it never dismisses and nothing below sees it.
void ModalOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void ModalOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void ModalOverlay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void ModalOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }

// Every key is accepted so none reaches the window below. Escape goes to the escapePressed hook.
void ModalOverlay::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->key() == Qt::Key_Escape)
        escapePressed();
}

bool ModalOverlay::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ContextMenu:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
        // Not handed on to the window below.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool ModalOverlay::focusNextPrevChild(bool next)
{
    QList<QWidget*> chain;
    // Walks the window's circular focus chain until it returns to the overlay, keeping only usable
    // descendants.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    if (chain.isEmpty()) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const int n = int(chain.size());
    int i = int(chain.indexOf(QApplication::focusWidget()));
    // Cycles with wrap-around. Example: with 3 candidates and focus on the last, Tab gives
    // (2+1+3)%3 = 0. Focus outside the list goes to the first on Tab and the last on Backtab.
    i = i < 0 ? (next ? 0 : n - 1) : (i + (next ? 1 : -1) + n) % n;
    chain.at(i)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Always true, so Qt never moves focus to a widget outside the overlay.
    return true;
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel) {
        if (event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, &ModalOverlay::relayout, Qt::QueuedConnection);
        return false;
    }
    // Handled even when this overlay is not topmost, so every open overlay keeps covering the
    // window.
    if (watched == m_window && event->type() == QEvent::Resize) {
        setGeometry(m_window->rect());
        relayout();
        return false;
    }
    // Only the topmost open overlay of its window acts, so stacked overlays do not fight over
    // focus.
    if (!m_open || topmostFor(m_window) != this)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == m_window && !owns(w))
            QMetaObject::invokeMethod(this, &ModalOverlay::focusInside, Qt::QueuedConnection);
        break;
    }
    case QEvent::Shortcut: {
        // Shortcuts of the window below (its actions and QShortcuts) stay silent.
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w)
            w = qobject_cast<QWidget*>(watched->parent());
        // Shortcuts with no widget behind them, and those of other widgets on the covered window,
        // are eaten. Shortcuts inside the overlay and on other windows pass.
        if (!w || (w->window() == m_window && !owns(w)))
            return true;
        break;
    }
    default:
        break;
    }
    return false;
}

// ---- ContentDialog

ContentDialog::ContentDialog(QWidget* owner)
    : ModalOverlay(owner),
      m_titleRow(new QWidget),
      m_title(new QLabel),
      m_cross(new IconButton(QStringLiteral("chrome_close"), 14)),
      m_content(new QLabel),
      m_footer(new QWidget),
      m_primary(new QPushButton),
      m_secondary(new QPushButton),
      m_close(new QPushButton)
{
    // Fixed 368 px width, and height capped at 756.
    setPanelSize(kDialogWidth, QSize(kDialogWidth, kDialogMaxHeight));

    // The body takes the stretch and the footer sits at the bottom of the panel.
    auto* outer = new QVBoxLayout(panel());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(24, 24, 24, 24);
    m_body->setSpacing(12);
    for (QLabel* label : {m_title, m_content}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->hide();
    }
    auto* titleRow = new QHBoxLayout(m_titleRow);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(m_title, 1);
    // Takes the room of a title not shown, so the cross stays at the right.
    titleRow->addStretch(0);
    // Top-aligned so the cross stays beside the first line of a wrapped title.
    titleRow->addWidget(m_cross, 0, Qt::AlignTop);
    m_titleRow->hide();
    m_body->addWidget(m_titleRow);
    m_body->addWidget(m_content);

    m_cross->setObjectName(QStringLiteral("closeCross"));
    m_cross->setFixedSize(32, 32);
    m_cross->setToolTip(QStringLiteral("关闭"));
    m_cross->hide();
    // The cross ends with None, the same as Escape.
    connect(m_cross, &QToolButton::clicked, this, [this] { done(Result::None); });
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(AppTheme::strongWeight());
    m_title->setFont(titleFont);
    outer->addWidget(body, 1);

    auto* row = new QHBoxLayout(m_footer);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(8);
    const std::pair<QPushButton*, Result> buttons[] = {
        {m_primary, Result::Primary}, {m_secondary, Result::Secondary}, {m_close, Result::Close}};
    for (const auto& [b, which] : buttons) {
        b->hide();
        // Equal stretch, so the visible buttons share the footer width evenly.
        row->addWidget(b, 1);
        // which is copied into the capture because C++17 lambdas cannot capture structured
        // bindings directly.
        connect(b, &QPushButton::clicked, this, [this, which = which] { onButton(which); });
    }
    m_footer->hide();
    outer->addWidget(m_footer);
    restyleButtons();
}

void ContentDialog::setCloseButtonFirst(bool first)
{
    auto* row = static_cast<QHBoxLayout*>(m_footer->layout());
    row->removeWidget(m_close);
    // Example: with a footer widget, [widget, primary, secondary, close] becomes [widget, close,
    // primary, secondary]. Otherwise close moves back to the end.
    row->insertWidget(first ? (m_footerWidget ? 1 : 0) : row->count(), m_close, 1);
}

void ContentDialog::setFooterWidget(QWidget* widget)
{
    // The previous footer widget is deleted. The new one goes leftmost with no stretch.
    delete m_footerWidget;
    m_footerWidget = widget;
    if (widget)
        static_cast<QHBoxLayout*>(m_footer->layout())->insertWidget(0, widget, 0);
}

void ContentDialog::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    updateTitleRow();
}

void ContentDialog::setCloseCross(bool on)
{
    m_cross->setVisible(on);
    updateTitleRow();
}

void ContentDialog::updateTitleRow()
{
    // isHidden rather than isVisible, so the result is right even before the dialog is shown.
    m_titleRow->setVisible(!m_title->isHidden() || !m_cross->isHidden());
}

void ContentDialog::setContent(const QString& text)
{
    m_content->setText(text);
    // The text is kept while a content widget hides it, and it reappears once the widget is
    // cleared.
    m_content->setVisible(!text.isEmpty() && !m_contentWidget);
}

void ContentDialog::setContentWidget(QWidget* widget)
{
    // The previous content widget is deleted. The new one is added below the text label.
    delete m_contentWidget;
    m_contentWidget = widget;
    if (widget)
        m_body->addWidget(widget);
    m_content->setVisible(!widget && !m_content->text().isEmpty());
}

QPushButton* ContentDialog::button(Result which) const
{
    switch (which) {
    case Result::Primary: return m_primary;
    case Result::Secondary: return m_secondary;
    case Result::Close: return m_close;
    case Result::None: break;
    }
    return nullptr;
}

namespace {

void setButtonText(QPushButton* button, QWidget* footer, const QList<QPushButton*>& all, const QString& text)
{
    button->setText(escapeMnemonic(text));
    // Empty text hides the button. The footer shows while any of the three buttons is not hidden.
    button->setVisible(!text.isEmpty());
    bool any = false;
    for (QPushButton* b : all)
        any = any || !b->isHidden();
    footer->setVisible(any);
}

} // namespace

void ContentDialog::setPrimaryButtonText(const QString& text)
{
    setButtonText(m_primary, m_footer, {m_primary, m_secondary, m_close}, text);
}

void ContentDialog::setSecondaryButtonText(const QString& text)
{
    setButtonText(m_secondary, m_footer, {m_primary, m_secondary, m_close}, text);
}

void ContentDialog::setCloseButtonText(const QString& text)
{
    setButtonText(m_close, m_footer, {m_primary, m_secondary, m_close}, text);
}

void ContentDialog::setDefaultButton(Result button)
{
    m_default = button;
    restyleButtons();
}

void ContentDialog::restyleButtons()
{
    for (Result which : {Result::Primary, Result::Secondary, Result::Close})
        styleDialogButton(button(which), which == m_default);
}

void ContentDialog::openOnce()
{
    // Connected on every call, so this is meant for a dialog opened once; it deletes itself after
    // finishing.
    connect(this, &ContentDialog::finished, this, &QObject::deleteLater);
    open();
}

void ContentDialog::open()
{
    if (isOpen())
        return;
    m_result = Result::None;
    openOverlay();
}

void ContentDialog::done(Result result)
{
    // A closed dialog ignores done, so finished is emitted once per opening.
    if (!isOpen())
        return;
    m_result = result;
    // The overlay is closed and focus restored before finished is emitted, so handlers see the
    // window usable again.
    closeOverlay();
    emit finished(result);
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

void ContentDialog::onButton(Result which)
{
    // A buttonClicked handler may delete the dialog, and the guard keeps done from running on it.
    // With closesOnButton off, the dialog stays open until the owner calls done.
    QPointer<ContentDialog> self(this);
    emit buttonClicked(which);
    if (self && m_closesOnButton)
        done(which);
}

void ContentDialog::escapePressed()
{
    done(Result::None);
}

QWidget* ContentDialog::initialFocus()
{
    if (QWidget* w = firstFocusable(m_contentWidget))
        return w;
    // Falls back to the default button only while it is visible. Null makes focusInside focus the
    // overlay itself.
    QPushButton* b = button(m_default);
    return b && b->isVisible() ? b : nullptr;
}

void ContentDialog::paintPanel(QPainter& painter, const QRect& panelRect)
{
    ModalOverlay::paintPanel(painter, panelRect);
    if (m_footer->isHidden())
        return;
    // The button bar sits on a darker strip that follows the panel's rounded bottom.
    QPainterPath clip;
    // Inset by 1 px so the panel's border stroke stays visible over the strip.
    clip.addRoundedRect(QRectF(panelRect).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    painter.save();
    painter.setClipPath(clip);
    // Footer geometry is relative to the panel, so it is mapped into overlay coordinates.
    painter.fillRect(QRect(panel()->mapTo(this, m_footer->geometry().topLeft()), m_footer->size()),
                     AppTheme::windowColor());
    painter.restore();
}

ContentDialog* openDeleteConfirmation(QWidget* owner, const QString& title, const QString& text)
{
    auto* dialog = new ContentDialog(owner);
    dialog->setTitle(title);
    dialog->setContent(text);
    dialog->setCloseButtonText(S::current().Cancel());
    dialog->setPrimaryButtonText(S::current().Delete());
    styleFilledButton(dialog->button(ContentDialog::Result::Primary), QColor(0xc4, 0x2b, 0x1c));
    // Neither button closes the dialog on its own: the caller handles buttonClicked and calls
    // done. The cross and Escape still end it with None.
    dialog->setClosesOnButton(false);
    // openOnce deletes the dialog after it finishes, so the returned pointer is good only until
    // then.
    dialog->openOnce();
    return dialog;
}

} // namespace zorvu
