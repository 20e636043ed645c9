#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace zorvu {

// Section headings and explanations of the pages, in the theme's text styles.
class PageMixin {
public:
    // The content in the subtitle style, 14 above and 2 below, nothing at the sides.
    static QWidget* subtitle(QWidget* content);
    static QWidget* subtitle(const QString& text);
    // The content in the body style with 4 below.
    static QWidget* description(QWidget* content);
    static QWidget* description(const QString& text);
};

// The title row of a page, with an optional command area at its end.
class PageHeader : public QWidget {
    Q_OBJECT
public:
    explicit PageHeader(const QString& title, QWidget* commandBar = nullptr, QWidget* parent = nullptr);
    QString title() const;
    void setTitle(const QString& title);
    // Takes ownership; nullptr removes it.
    void setCommandBar(QWidget* commandBar);
    QWidget* commandBar() const { return m_commandBar; }

    // Side margins shared with the page body below the header.
    static constexpr int kSideMargin = 24;

private:
    QLabel* m_title;
    QHBoxLayout* m_layout;
    QPointer<QWidget> m_commandBar;
};

// A page of the gallery family. Constructing any page adds one to a counter that only
// grows for the whole run.
class Page : public QWidget, public PageMixin {
    Q_OBJECT
public:
    explicit Page(QWidget* parent = nullptr);
    static int pageIndex();
};

// A page with a header, one scrolling column and an optional bottom bar. The subclass
// gives the three parts; the page builds them the first time it is shown (or on build()).
class ScrollablePage : public Page {
    Q_OBJECT
public:
    explicit ScrollablePage(QWidget* parent = nullptr);

    void build();
    bool isBuilt() const { return m_built; }
    // Builds the column again from buildScrollable(), keeping the scroll position.
    void rebuild();
    // The page counter's value at the latest build: the key the scroll position is kept under.
    int storageKey() const { return m_storageKey; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    virtual QWidget* buildHeader() = 0;
    virtual QList<QWidget*> buildScrollable() = 0;
    virtual QWidget* buildBottomBar() { return nullptr; }

    void showEvent(QShowEvent* event) override;

private:
    void fillColumn();

    QScrollArea* m_scroll = nullptr;
    bool m_built = false;
    int m_storageKey = -1;
};

// Shown for a section that the chosen client release does not offer.
class Page404Page : public QWidget {
    Q_OBJECT
public:
    explicit Page404Page(QWidget* parent = nullptr);
};

} // namespace zorvu
