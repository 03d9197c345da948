// What to tell the user about an exception that ended a piece of work on a thread of its own,
// where letting it go on would end the program.
#pragma once

#include <exception>
#include <string>

// The reason for an exception: "out of memory" for std::bad_alloc, what() for anything else
// derived from std::exception, a plain phrase for the rest. Throws nothing.
std::string ExceptionText(const std::exception_ptr& failure) noexcept;

// The same for the exception being handled; call it only inside a catch block.
inline std::string CurrentExceptionText() noexcept {
    return ExceptionText(std::current_exception());
}
