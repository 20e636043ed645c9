#include "sharing/sharing_types.h"
