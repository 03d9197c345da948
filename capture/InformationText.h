// The text of the information box ("?"): what the program is for, how to use it, and whose
// libraries it is built on.
#pragma once

#include <string>

std::string InformationText(const std::string& title);
