// What this build can do on the desktop it runs on, as the entries and the tests find it.
#pragma once

#include "base/Capabilities.h"
#include "desktop/Desktop.h"

// The keys the desktop can send (asked of it at each check), the document abilities built in,
// and whether the desktop offers Pick and Show. The desktop must outlive the result.
Capabilities BuildCapabilities(IDesktop& desktop);
