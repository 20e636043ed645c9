#pragma once

#include <QWidget>

namespace zorvu::app {

// Stands in for a page whose feature is not built yet, and says so; its object name is the
// page's name. The router swaps in the real page as each feature arrives.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& pageName, QWidget* parent = nullptr);
};

} // namespace zorvu::app
