// What the recording libvq does when asked for a temporary file.
#ifndef ZORRT_TESTS_FAKES_FAKE_VQ_H
#define ZORRT_TESTS_FAKES_FAKE_VQ_H

#include <functional>
#include <string>

namespace fakes {

// With a name set, vqTmpnam creates that file as libvq does (new, empty, mode 0600), or only
// names it when creates is false, and then runs afterCreation with it: another local user's
// move between libvq and zorrt. Without a name, vqTmpnam makes nothing.
struct TemporaryNameBehaviour {
    std::string name;
    std::function<void(const std::string&)> afterCreation;
    bool creates = true;
};

TemporaryNameBehaviour& temporaryNameBehaviour();

}  // namespace fakes

#endif
