#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

class QToolButton;
class QVariantAnimation;

namespace zorvu {

// One page across the full width, turning horizontally and wrapping both ways. Optional
// automatic turning through the current TimerSource; a drag stops it, its end starts a
// new wait.
class Carousel : public QWidget {
    Q_OBJECT
public:
    explicit Carousel(QWidget* parent = nullptr);

    // Takes the pages; opens at `index` (wrapped into range).
    void setPages(const QList<QWidget*>& pages, int index);
    int count() const { return int(m_pages.size()); }
    int currentIndex() const { return m_current; }
    QWidget* page(int i) const { return m_pages.value(i); }

    // 0: never turns by itself. Only with two pages or more.
    void setAutoPlayInterval(std::chrono::milliseconds interval);
    static constexpr int kTransitionMs = 300;

    // Arrow buttons of `size` in white at the left and right edges.
    void setArrowSize(int size);
    void setArrowsVisible(bool visible);
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }

    void next();
    void previous();
    bool isDragging() const { return m_dragging; }

signals:
    // A page became the current one (at the start and after each turn).
    void pageShown(int index);
    // A click (not a drag) on the current page.
    void pageClicked(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void turnTo(int step);
    void place(double offset);
    void armTimer();
    int wrap(int index) const;

    QList<QWidget*> m_pages;
    int m_current = 0;
    int m_target = 0;
    QVariantAnimation* m_animation;
    std::chrono::milliseconds m_interval{0};
    quint64 m_timerGeneration = 0;
    QToolButton* m_previous;
    QToolButton* m_next;
    bool m_pressed = false;
    bool m_dragging = false;
    int m_pressX = 0;
    double m_dragOffset = 0;
};

} // namespace zorvu
