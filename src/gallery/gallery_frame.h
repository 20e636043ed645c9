#pragma once

#include <QString>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace zorvu {
class CardHighlight;
class PageHeader;
}

namespace zorvu::gallery {

// The frame most gallery pages share: a header, a scrolling column with the introduction,
// section titles and explanations, and the samples in code cards. It is not a `Page`, so it
// leaves the page counter alone.
class GalleryFrame : public QWidget {
    Q_OBJECT
public:
    explicit GalleryFrame(const QString& title, QWidget* parent = nullptr);

    PageHeader* header() const { return m_header; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* column() const { return m_column; }

protected:
    void addIntro(const QString& text);
    void addSubtitle(const QString& text);
    void addDescription(const QString& text);
    void addWidget(QWidget* widget, Qt::Alignment alignment = {});
    // A code card ("Source code", closed, 300 high) holding the sample.
    CardHighlight* addSample(QWidget* sample, const QString& code);
    // Below the scrolling column, full width.
    void setBottomBar(QWidget* bar);

private:
    PageHeader* m_header;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
};

// A code card of the gallery's usual form.
CardHighlight* sampleCard(QWidget* sample, const QString& code);
// A plain-text label, word-wrapped.
QWidget* textLabel(const QString& text, bool wrap = true);

} // namespace zorvu::gallery
