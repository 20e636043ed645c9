#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QHBoxLayout;

namespace zorvu {

// One row of a list: optional leading widget, title, optional subtitle, optional trailing
// widget. A selectable tile does not select itself: a click (or Space/Enter) reports the
// change the user asked for through selectionChanged(), and the owner decides with
// setSelected(). Texts are plain text.
class ListTile : public QWidget {
    Q_OBJECT
public:
    enum class SelectionMode { None, Single, Multiple };

    explicit ListTile(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;
    // Take ownership; nullptr removes.
    void setLeading(QWidget* widget);
    void setTrailing(QWidget* widget);
    QWidget* leading() const { return m_leading; }
    QWidget* trailing() const { return m_trailing; }

    void setSelectionMode(SelectionMode mode);
    SelectionMode selectionMode() const { return m_mode; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // What a click does.
    void activate();

signals:
    // The state a click asks for (the flipped one, in both modes); the owner's rule decides
    // what becomes of it.
    void selectionChanged(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QHBoxLayout* m_layout;
    QLabel* m_title;
    QLabel* m_subtitle;
    QPointer<QWidget> m_leading;
    QPointer<QWidget> m_trailing;
    SelectionMode m_mode = SelectionMode::None;
    bool m_selected = false;
    bool m_hovered = false;
};

} // namespace zorvu
