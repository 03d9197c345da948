// The program's icon: three stacked layers seen from above, 32 x 32 pixels.
#pragma once

#include "ui/Icon.h"

const IconImage& AppIcon();
