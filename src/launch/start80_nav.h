#pragma once

#include "launch/family_nav.h"

namespace zorvu {

// The frame of the level-80 family: 3.4.3 (type 8) at index 0, 3.3.5 (type 7) at 1; its
// section 10 is the practice realm.
class Start80NavPage : public FamilyNavPage {
    Q_OBJECT
public:
    explicit Start80NavPage(int section, QWidget* parent = nullptr) : FamilyNavPage(family(), section, parent) {}

    static NavFamily family();
};

} // namespace zorvu
