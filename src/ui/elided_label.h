#pragma once

#include <QLabel>

namespace zorvu {

// Outside text on one line, cut with an ellipsis to the width the label gets. The label
// asks for no width of its own, so a long name never widens its row; its accessible name
// (and, when asked, its tooltip) is the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    // The whole text as a plain tooltip, on or off.
    void setFullTextToolTip(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_full;
    bool m_toolTip = false;
};

} // namespace zorvu
