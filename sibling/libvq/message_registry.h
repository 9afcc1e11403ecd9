// The registered message tables of every facility, by pointer.
#ifndef LIBVQ_MESSAGE_REGISTRY_H
#define LIBVQ_MESSAGE_REGISTRY_H

#include "libvq.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace vq {

class MessageRegistry {
public:
    // 0 on success, -1 for a malformed table; replaces an earlier table of the facility.
    int addPrimary(const MessageTable* table);
    // 0 on success, -1 for a malformed table or tag.
    int addLanguage(const char* tag, const LanguageTable* table);
    // 0 if table was the facility's registered primary table, -1 otherwise.
    int removePrimary(const MessageTable* table);

    // Calls use(template) with the template of id in language (a code such as "ja"), falling
    // back to the primary template, and returns its result; -1 if id is not registered. The
    // registry stays locked during use, so the tables cannot go away underneath it.
    template <class Use>
    int withTemplate(int32_t id, const std::string& language, Use use) const
    {
        std::shared_lock<std::shared_mutex> lock(mutex_);
        const char* found = findTemplate(id, language);
        return found == nullptr ? -1 : use(found);
    }

private:
    struct Facility {
        const MessageTable* primary = nullptr;
        std::map<std::string, const LanguageTable*> languages;
    };

    const char* findTemplate(int32_t id, const std::string& language) const;

    mutable std::shared_mutex mutex_;
    std::map<int32_t, Facility> facilities_;
};

}  // namespace vq

#endif  // LIBVQ_MESSAGE_REGISTRY_H
