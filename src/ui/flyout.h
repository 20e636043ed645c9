#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QVBoxLayout;

namespace zorvu {

// Where a flyout sits relative to its target, in the order the gallery lists them.
enum class FlyoutPlacement { Auto, BottomCenter, BottomLeft, BottomRight, Left, Right, TopCenter, TopLeft, TopRight };

struct FlyoutPosition {
    QRect geometry;
    FlyoutPlacement placement = FlyoutPlacement::Auto; // the side actually used, never Auto
};

// Where a box of `size` goes beside `target` (all in one coordinate system). The preferred
// side is kept when the box fits between the target and the edge of `window`; otherwise the
// opposite side, then the two others are tried, first against `window`, then against
// `screen`. Along the edge the box is shifted to stay inside. When nothing fits, the side
// with the most room wins and the box is clamped into `screen`.
FlyoutPosition placeFlyout(const QRect& target, const QSize& size, FlyoutPlacement preferred, const QRect& window,
                           const QRect& screen, int gap);

// A light-dismiss pop-up anchored to a widget (or a point). A click outside closes it unless
// the barrier is not dismissible, in which case the click is swallowed; Escape and moving the
// pointer away close it when asked. Flyouts opened from inside a flyout (sub-menus) form a
// chain whose first flyout's settings govern the whole chain.
class Flyout : public QWidget {
    Q_OBJECT
public:
    explicit Flyout(QWidget* parent = nullptr);
    ~Flyout() override;

    // Takes ownership; the previous content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    void setContentMargin(int margin);

    void setPlacement(FlyoutPlacement placement) { m_placement = placement; }
    FlyoutPlacement placement() const { return m_placement; }
    void setBarrierDismissible(bool on) { m_barrierDismissible = on; }
    bool barrierDismissible() const { return m_barrierDismissible; }
    void setDismissWithEsc(bool on) { m_dismissWithEsc = on; }
    bool dismissWithEsc() const { return m_dismissWithEsc; }
    void setDismissOnPointerMoveAway(bool on) { m_dismissOnPointerMoveAway = on; }
    bool dismissOnPointerMoveAway() const { return m_dismissOnPointerMoveAway; }
    // Dims the target's window while open; transparent (the default) leaves it as it is.
    void setBarrierColor(const QColor& color) { m_barrierColor = color; }
    // The panel's fill; an invalid colour (the default) gives the theme's surface colour.
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; update(); }
    QColor backgroundColor() const;

    void showAt(QWidget* target);
    void showAtPoint(const QPoint& globalPos);
    // Closes this flyout and every flyout opened from it.
    void dismiss();

    bool isOpen() const { return isVisible(); }
    QWidget* target() const { return m_target; }
    // The side chosen at the last opening.
    FlyoutPlacement shownPlacement() const { return m_shownPlacement; }

signals:
    void opened();
    void closed();

protected:
    // Opens beside `targetRect` (global) as part of `parent`'s chain; used for sub-menus.
    void showAsChild(Flyout* parent, const QRect& targetRect, FlyoutPlacement placement);
    Flyout* parentFlyout() const { return m_parentFlyout; }
    Flyout* childFlyout() const { return m_childFlyout; }
    Flyout* rootFlyout();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void openAt(const QRect& targetRect, FlyoutPlacement placement, QWidget* boundsWindow);
    Flyout* chainFlyoutAt(const QPoint& globalPos);
    bool pointerNearChain(const QPoint& globalPos);
    void forwardMouseEvent(Flyout* to, QMouseEvent* event);
    void showBarrier(QWidget* window);

    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_target;
    QPointer<Flyout> m_parentFlyout;
    QPointer<Flyout> m_childFlyout;
    QPointer<QWidget> m_barrier;
    QRect m_targetRect;
    QColor m_barrierColor = Qt::transparent;
    QColor m_backgroundColor;
    FlyoutPlacement m_placement = FlyoutPlacement::Auto;
    FlyoutPlacement m_shownPlacement = FlyoutPlacement::Auto;
    bool m_barrierDismissible = true;
    bool m_dismissWithEsc = true;
    bool m_dismissOnPointerMoveAway = false;
};

} // namespace zorvu
