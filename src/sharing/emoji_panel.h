#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QScrollArea;
class QToolButton;

namespace zorvu {

class EmojiGrid;

// The emoji picker under the comment field: the emoji of Unicode's test file by group, a
// category of the ones used recently (first), skin tones and a backspace key. It only
// reports choices; the owner edits its text.
class EmojiPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 14;
    static constexpr int kEmojiSize = 32;
    static constexpr int kMaxRecents = 28;
    static constexpr int kToneCount = 5;

    explicit EmojiPanel(QWidget* parent = nullptr);

    // Category 0 is the recent one, then the groups in file order.
    int categoryCount() const;
    QString categoryName(int category) const;
    int currentCategory() const { return m_category; }
    void setCurrentCategory(int category);
    // What the current category shows, with the chosen skin tone where an emoji has one.
    QStringList shownEmojis() const;
    // 0 for none, 1..5 from light to dark.
    int skinTone() const { return m_tone; }
    void setSkinTone(int tone);

    // The emoji used during this run, most recent first.
    static QStringList recents();
    static void clearRecents();

    EmojiGrid* grid() const { return m_grid; }
    QToolButton* backspaceButton() const { return m_backspace; }
    QToolButton* categoryButton(int category) const;
    QToolButton* toneButton(int tone) const;
    QLabel* emptyLabel() const { return m_empty; }

    // As a click on the emoji.
    void choose(const QString& emoji);

signals:
    void emojiSelected(const QString& emoji);
    void backspacePressed();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshGrid();

    QList<QToolButton*> m_categories;
    QList<QToolButton*> m_tones;
    QButtonGroup* m_categoryGroup;
    QButtonGroup* m_toneGroup;
    QScrollArea* m_scroll;
    EmojiGrid* m_grid;
    QLabel* m_empty;
    QToolButton* m_backspace;
    int m_category = 0;
    int m_tone = 0;
};

// The cells of one category: kColumns to a row, painted, not one widget per emoji.
class EmojiGrid : public QWidget {
    Q_OBJECT
public:
    explicit EmojiGrid(QWidget* parent = nullptr);

    void setEmojis(const QStringList& emojis, const QStringList& names);
    QStringList emojis() const { return m_emojis; }
    // Where the emoji at `index` is drawn, in the grid's coordinates.
    QRect cellRect(int index) const;
    int cellSize() const;
    int indexAt(const QPoint& pos) const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static QFont emojiFont();

signals:
    void chosen(const QString& emoji);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    int cellSizeFor(int width) const;

    QStringList m_emojis;
    QStringList m_names;
    int m_hover = -1;
};

} // namespace zorvu
