#include "app/feature_pages.h"

#include "launch/section_pages.h"

namespace zorvu::app {

void registerFeaturePages()
{
    // Each feature library adds its section here; sections left out show the pending page.
}

} // namespace zorvu::app
