/*
 * Puts the fixed name and a blank before LC_VERSION.
 */
#include "base/ProgramVersion.h"

std::string ProgramVersion() {
    return std::string("Layercopier ") + LC_VERSION;
}
