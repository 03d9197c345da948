// The sim UI together with the sim desktop it shows its windows on: the whole system, in
// memory, that the unit tests and fuzz targets run the program on.
#pragma once

#include "desktop/sim/SimDesktop.h"
#include "ui/sim/SimUi.h"

class SimPlatform : public SimDesktop, public SimUi {
public:
    SimPlatform() : SimUi(static_cast<SimDesktop&>(*this)) {}
};

// Installs both faces of the sim as the program's UI and desktop; null removes both.
inline void SetSimPlatform(SimPlatform* sim) {
    SetUi(sim);
    SetDesktop(sim);
}
