/*
 * Asks the kernel and the password database about the running process; each function returns an
 * empty string on failure.
 */
#include "base/ProcessInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <vector>

std::string ExecutablePath() {
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink adds no terminating zero, so the string takes its length from n.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

std::string CurrentDirectory() {
    std::vector<char> buffer(PATH_MAX + 1);
    return getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data())
                                                           : std::string();
}

std::string PasswdHomeDirectory() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    // An unknown user is no error: the call returns 0 with result null.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 ||
        result == nullptr || result->pw_dir == nullptr) {
        return {};
    }
    return result->pw_dir;
}
