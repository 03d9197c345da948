// The program's name and version, as --version prints it and documents name their producer.
#pragma once

#include <string>

// "Layercopier 1.0.0.1".
std::string ProgramVersion();
