// A security descriptor for new files that only the current user may open: the user's SID as
// owner and the one entry of a protected DACL, so that nothing is inherited from the folder.
// For the Windows platform files only.
#ifndef ZOR_COMMON_OWNER_ONLY_SECURITY_WINDOWS_H
#define ZOR_COMMON_OWNER_ONLY_SECURITY_WINDOWS_H

#include "process_token_windows.h"

#include <windows.h>

#include <vector>

namespace zorcommon {

class OwnerOnlySecurity final {
public:
    OwnerOnlySecurity() { ready_ = build(); }
    // attributes_ points into this object.
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    // Null when the descriptor could not be made; GetLastError() then says why.
    SECURITY_ATTRIBUTES* attributes() { return ready_ ? &attributes_ : nullptr; }

private:
    bool build()
    {
        user_ = processTokenInformation(TokenUser);
        PSID sid = userSidOf(user_);
        if (sid == nullptr)
            return false;
        const DWORD aclSize =
            sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(sid);
        acl_.resize(aclSize);
        PACL acl = reinterpret_cast<PACL>(acl_.data());
        return ::InitializeAcl(acl, aclSize, ACL_REVISION) &&
               ::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) &&
               ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
               ::SetSecurityDescriptorOwner(&descriptor_, sid, FALSE) &&
               ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
               ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }

    // Byte buffers from new are aligned for TOKEN_USER and ACL; the descriptor points into both.
    std::vector<unsigned char> user_;
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE};
    bool ready_ = false;
};

}  // namespace zorcommon

#endif  // ZOR_COMMON_OWNER_ONLY_SECURITY_WINDOWS_H
