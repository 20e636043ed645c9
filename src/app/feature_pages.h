#pragma once

namespace zorvu::app {

// Hands the family shells the pages of their feature sections. Called once at start-up.
void registerFeaturePages();

} // namespace zorvu::app
