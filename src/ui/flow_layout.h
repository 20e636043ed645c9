#pragma once

#include <QLayout>

namespace zorvu {

// A row that wraps its items onto further lines when they do not fit, with gaps between
// items and between lines; each line is aligned to the start, the centre or the end.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int hSpacing = 10, int vSpacing = 10);
    ~FlowLayout() override;

    void setLineAlignment(Qt::Alignment alignment) { m_lineAlignment = alignment; invalidate(); }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_hSpacing;
    int m_vSpacing;
    Qt::Alignment m_lineAlignment = Qt::AlignLeft;
};

} // namespace zorvu
