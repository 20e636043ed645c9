#pragma once

#include "ui/page.h"

#include <QWidget>

namespace zorvu::app {

// Stands in for a page whose feature is not built yet, and says so; its object name is the
// page's name. The router swaps in the real page as each feature arrives.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& pageName, QWidget* parent = nullptr);
};

// The same for gallery pages that count in the page counter (the scrollable ones and the
// plain `Page`), so scroll-position keys come out as they will with the real pages.
class CountedPlaceholderPage : public Page {
    Q_OBJECT
public:
    explicit CountedPlaceholderPage(const QString& pageName, QWidget* parent = nullptr);
};

} // namespace zorvu::app
