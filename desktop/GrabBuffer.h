// The memory a backend grabs a frame into, kept across grabs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Makes buffer hold h rows of w pixels at bitsPerPixel, each row padded to four bytes, and sets
// stride to the bytes from one row to the next. Without the memory, the buffer is freed and
// error says so in the words every backend uses.
bool SizeGrabBuffer(std::vector<std::uint8_t>& buffer, int w, int h, int bitsPerPixel,
                    std::ptrdiff_t& stride, std::string& error);
