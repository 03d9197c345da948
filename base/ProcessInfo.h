// Facts about the running process on a POSIX system.
#pragma once

#include <string>

std::string ExecutablePath();      // /proc/self/exe
std::string CurrentDirectory();    // getcwd
std::string PasswdHomeDirectory(); // the password database's home of the real user
