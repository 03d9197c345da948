// Writes a packed DIB as a BMP file: the 14-byte file header, then the block as it is.
#pragma once

#include <string>

#include "imaging/Dib.h"

// 1 when the whole file was written; 0 when there is no DIB or the file could not be created
// or written, with the reason, naming the file, in error. The file only ever appears whole: an
// old file of that name stays as it was when anything fails.
int WriteDibFile(const char* path, const DibBlock* dib, std::string& error);
