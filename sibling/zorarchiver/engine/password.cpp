#include "password.h"

namespace zorarchiver {

void wipe(std::string& text)
{
    volatile char* p = text.empty() ? nullptr : &text[0];
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

Password::~Password() { wipe(value_); }

const std::string* Password::get() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!asked_ && !ask_.empty()) {
        asked_ = true;
        // Room for any password typed or read, so the caller's assignment does not reallocate
        // and leave a copy behind.
        value_.reserve(1024);
        try {
            have_ = ask_(value_);
        } catch (...) {
            have_ = false;
        }
        if (!have_)
            wipe(value_);
    }
    return have_ ? &value_ : nullptr;
}

}  // namespace zorarchiver
