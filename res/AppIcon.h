// The program's icon: three stacked layers seen from above, 32 x 32 pixels.
#pragma once

#include "platform/Icon.h"

const IconImage& AppIcon();
