// Numbers as PDF syntax writes them: a point, never a comma, whatever the C locale says.
#pragma once

#include <string>

// value rounded to hundredths, without trailing zeros ("960", "12.5", "-0.25").
std::string PdfNumber(double value);
