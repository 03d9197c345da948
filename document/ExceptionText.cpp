#include "document/ExceptionText.h"

#include <new>

std::string ExceptionText(const std::exception_ptr& failure) noexcept {
    // The phrases below fit a string's own storage: building them allocates nothing.
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        try {
            return e.what();
        } catch (...) {
            return "out of memory";
        }
    } catch (...) {
        return "internal error";
    }
}
