#pragma once

#include <functional>

class QWidget;

namespace zorvu {

// The family shells show pages of features that launch may not link (add-ons, model modifier,
// resources, backup, sharing). app registers a factory per section at start-up; a section
// without one shows the pending page.
using SectionPageFactory = std::function<QWidget*(int clientVersionType, QWidget* parent)>;

void registerSectionPage(int section, SectionPageFactory factory);
// The page of `section` (2 to 9) for `clientVersionType`.
QWidget* createSectionPage(int section, int clientVersionType, QWidget* parent = nullptr);
// Forgets every registration; for tests.
void clearSectionPages();

} // namespace zorvu
