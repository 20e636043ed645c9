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

// The text in at most two lines of `width`, the second cut with an ellipsis.
QString twoLineElided(const QString& text, const QFont& font, int width);

// Outside text in at most two lines of the label's width, the second cut with an ellipsis;
// as high as two lines of its font. Its accessible name is the whole text.
class TwoLineLabel : public QLabel {
    Q_OBJECT
public:
    explicit TwoLineLabel(const QString& text = {}, QWidget* parent = nullptr);

    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QString m_full;
};

} // namespace zorvu
