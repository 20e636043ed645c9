#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>

class QLabel;
class QHBoxLayout;
class QVariantAnimation;

namespace zorvu {

// A header that opens and closes a content area below it (or above it). A click anywhere
// on the header toggles it, except on controls placed in its trailing area.
class Expander : public QWidget {
    Q_OBJECT
public:
    enum class Direction { Down, Up };

    explicit Expander(const QString& header, QWidget* content = nullptr, QWidget* parent = nullptr);

    QString headerText() const;
    void setHeaderText(const QString& text);
    // Takes ownership; nullptr removes the widget.
    void setLeading(QWidget* widget);
    void setTrailing(QWidget* widget);
    QWidget* trailing() const { return m_trailing; }
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    QWidget* header() const { return m_header; }

    bool isExpanded() const { return m_expanded; }
    void setDirection(Direction direction);
    // The content area's look: padding and whether it is framed with rounded corners.
    void setContentMargins(const QMargins& margins);
    void setContentFramed(bool framed);

    // Length of the open and close animation; 0 switches at once.
    static void setAnimationDuration(std::chrono::milliseconds duration);

public slots:
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!m_expanded); }

signals:
    // Every change, by the user or by code.
    void expandedChanged(bool expanded);

private:
    void relayout();
    void animateTo(bool expanded);

    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_chevron = nullptr;
    QHBoxLayout* m_headerLayout = nullptr;
    QPointer<QWidget> m_leading;
    QPointer<QWidget> m_trailing;
    QWidget* m_body = nullptr;
    QPointer<QWidget> m_content;
    QVariantAnimation* m_animation = nullptr;
    Direction m_direction = Direction::Down;
    bool m_expanded = false;
    bool m_framed = true;
};

} // namespace zorvu
