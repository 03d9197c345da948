/*
 * Puts errno into words after a failed call; success leaves reason untouched.
 */
#include "base/NativeFile.h"

#include <cerrno>
#include <cstring>

namespace native_file {

bool ErrnoResult(bool ok, std::string& reason) {
    if (!ok) {
        reason = std::strerror(errno);
    }
    return ok;
}

} // namespace native_file
