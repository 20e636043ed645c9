#pragma once

#include "launch/family_nav.h"

namespace zorvu {

// The frame of the level-60 family (client version types 1, 2, 5 and 6): 1.14.2 at index 0,
// 1.12.1 at 1, and the community realm at 2 without a pane item.
class Start60NavPage : public FamilyNavPage {
    Q_OBJECT
public:
    explicit Start60NavPage(int section, QWidget* parent = nullptr) : FamilyNavPage(family(), section, parent) {}

    static NavFamily family();
};

} // namespace zorvu
