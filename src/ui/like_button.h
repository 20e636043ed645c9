#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace zorvu {

// The count beside a heart: "喜欢" for none, the number up to 999, above that thousands with
// one decimal (halves up) and "k".
QString likeCountText(std::optional<qint64> count);

// A heart with its like count. A tap hands the current state to the tap handler, which
// answers with the state after the tap (asynchronously); a different answer flips the heart
// and moves the count by one. Taps while an answer is awaited do nothing.
class LikeButton : public QWidget {
    Q_OBJECT
public:
    using Answer = std::function<void(bool likedAfter)>;
    using TapHandler = std::function<void(bool likedBefore, Answer answer)>;

    LikeButton(int iconSize, bool liked, std::optional<qint64> count, QWidget* parent = nullptr);

    void setTapHandler(TapHandler handler) { m_handler = std::move(handler); }

    bool isLiked() const { return m_liked; }
    std::optional<qint64> count() const { return m_count; }
    bool isWaiting() const { return m_waiting; }
    QToolButton* heart() const { return m_heart; }
    QLabel* countLabel() const { return m_label; }

    void tap();
    // Shows a state decided elsewhere (a record drawn again while its tap was answered).
    void setState(bool liked, std::optional<qint64> count);

    // The heart's beat: once after the button is first shown and at every answered change.
    // Taps while it beats do nothing. Off unless asked for.
    static constexpr int kAnimationMs = 600;
    void setAnimated(bool on);
    bool isAnimating() const { return m_animating; }

signals:
    // After every answered tap, changed or not.
    void answered(bool likedBefore, bool likedAfter);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void animate();

    QToolButton* m_heart;
    QLabel* m_label;
    TapHandler m_handler;
    int m_iconSize;
    bool m_liked;
    std::optional<qint64> m_count;
    bool m_waiting = false;
    bool m_animated = false;
    bool m_animating = false;
    bool m_shownOnce = false;
    int m_beat = 0;
    QVariantAnimation* m_pulse = nullptr;
};

} // namespace zorvu
