/*
 * Changes process-wide state for as long as an object lives: UmaskScope puts the former umask
 * back, while Capture leaves empty handlers behind.
 */
#include "zip_fixture.h"

#include "test_platform.h"

namespace zortest {

UmaskScope::UmaskScope(unsigned mask) : previous_(setUmask(mask)) {}

UmaskScope::~UmaskScope() { setUmask(previous_); }

Capture::Capture()
{
    // The handlers hold a plain pointer to this object, so the destructor must replace them before
    // the vectors are gone.
    set_zorarchiver_error_handler([this](const char* text) {
        errors.emplace_back(text);
        return 0;
    });
    set_zorarchiver_output_handler([this](const char* text) {
        output.emplace_back(text);
        return 0;
    });
}

Capture::~Capture()
{
    set_zorarchiver_error_handler(boost::function1<int, const char*>());
    set_zorarchiver_output_handler(boost::function1<int, const char*>());
}

std::string Capture::allErrors() const
{
    std::string all;
    for (const std::string& e : errors)
        all += e;
    return all;
}

}  // namespace zortest
