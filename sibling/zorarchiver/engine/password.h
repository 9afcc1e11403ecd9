// The password of one extraction or listing: asked of the caller at most once, when the first
// encrypted entry is read on whichever thread, and wiped when the run ends.
#ifndef ZORARCHIVER_PASSWORD_H
#define ZORARCHIVER_PASSWORD_H

#include <boost/function.hpp>

#include <mutex>
#include <string>

namespace zorarchiver {

class Password {
public:
    typedef boost::function1<bool, std::string&> Ask;

    explicit Password(Ask ask = Ask()) : ask_(std::move(ask)) {}
    ~Password();
    Password(const Password&) = delete;
    Password& operator=(const Password&) = delete;

    // Whether the caller can give a password at all.
    bool offered() const { return !ask_.empty(); }
    // The password, asked now when it was not yet; null when the caller has none. Safe from
    // any thread; the text stays valid as long as this object.
    const std::string* get() const;

private:
    Ask ask_;
    mutable std::mutex mutex_;
    mutable bool asked_ = false;
    mutable bool have_ = false;
    mutable std::string value_;
};

// Overwrites text's characters before it goes, so a password leaves no copy in freed memory.
void wipe(std::string& text);

}  // namespace zorarchiver

#endif  // ZORARCHIVER_PASSWORD_H
