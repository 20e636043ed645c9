#pragma once

#include "launch/family_nav.h"

namespace zorvu {

// The frame of the level-70 family: 2.5.3 (type 4) at index 0, 2.4.3 (type 3) at 1.
class Start70NavPage : public FamilyNavPage {
    Q_OBJECT
public:
    explicit Start70NavPage(int section, QWidget* parent = nullptr) : FamilyNavPage(family(), section, parent) {}

    static NavFamily family();
};

} // namespace zorvu
