// A libvq that records registrations, formats every message as its identifier and makes the
// temporary file that a test names.
#include "fake_vq.h"
#include "call_log.h"
#include "test_platform.h"

#include <libvq.h>

#include <cstdio>
#include <cstring>

struct vq_memory_context {};
struct vq_message_context {};

namespace {
// Neither context holds state; the getters return the addresses of these two objects, so callers
// get the same non-null pointers each time.
vq_memory_context memoryContext;
vq_message_context messageContext;
}  // namespace

vq_memory_context* vqGetMemoryContext(void) { return &memoryContext; }

vq_message_context* vqGetMessageContext(void) { return &messageContext; }

int vq_mem_add_primary_message_table(vq_memory_context*, const MessageTable* table)
{
    fakes::callLog().push_back("primary " + std::to_string(table->count));
    return -1;  // a failing registration must not be retried
}

int vq_mem_add_language(vq_memory_context*, const char* language, const LanguageTable* table)
{
    // The count is a pointer in a language table but a plain number in a primary table, hence the
    // dereference here.
    fakes::callLog().push_back(std::string("language ") + language + " " +
                               std::to_string(*table->count));
    return -1;
}

int vq_mem_remove_primary_message_table(vq_memory_context*, const MessageTable*)
{
    fakes::callLog().push_back("remove");
    return 0;
}

int vq_vsprintm(vq_message_context*, char* buffer, size_t room, int32_t id, va_list)
{
    // The identifier appears in hexadecimal and the arguments are ignored: 26 becomes "id 1a". The
    // result is the full length even when the buffer cuts the text short.
    return std::snprintf(buffer, room, "id %x", static_cast<unsigned>(id));
}

void vqSetLanguage(const char*) {}

const char* vqGetLanguage(void) { return "en"; }

namespace fakes {

TemporaryNameBehaviour& temporaryNameBehaviour()
{
    static TemporaryNameBehaviour behaviour;
    return behaviour;
}

}  // namespace fakes

char* vqTmpnam(char* buffer, size_t size)
{
    const fakes::TemporaryNameBehaviour& behaviour = fakes::temporaryNameBehaviour();
    // A failed call leaves an empty string, provided there is room for one byte.
    if (size > 0)
        buffer[0] = '\0';
    // The terminator needs room as well: a name of 10 characters is refused at size 10 and
    // accepted at 11.
    if (behaviour.name.empty() || behaviour.name.size() >= size)
        return nullptr;
    if (behaviour.creates && !testing_support::createPrivateFile(behaviour.name))
        return nullptr;
    if (behaviour.afterCreation)
        behaviour.afterCreation(behaviour.name);
    std::memcpy(buffer, behaviour.name.c_str(), behaviour.name.size() + 1);
    return buffer;
}
