#pragma once

#include <functional>

class QWidget;

namespace zorvu {

// The family shells show pages of features that launch may not link (add-ons, model modifier,
// resources, backup, sharing). app registers a factory per section at start-up; a section
// without one shows the pending page.
using SectionPageFactory = std::function<QWidget*(int clientVersionType, QWidget* parent)>;
// A shell keeps some pages per release for its life; showing one again hands it its release
// anew, as a fresh page would start (a resource list from its first page, an add-on table
// read again).
using SectionPageRefresh = std::function<void(QWidget* page, int clientVersionType)>;

void registerSectionPage(int section, SectionPageFactory factory, SectionPageRefresh refresh = {});
// The page of `section` (2 to 9) for `clientVersionType`.
QWidget* createSectionPage(int section, int clientVersionType, QWidget* parent = nullptr);
// A page createSectionPage gave is shown again; nothing when the section has no refresh.
void refreshSectionPage(int section, QWidget* page, int clientVersionType);
// Forgets every registration; for tests.
void clearSectionPages();

} // namespace zorvu
