// A libvq that records registrations and formats every message as its identifier.
#include "call_log.h"

#include <libvq.h>

#include <cstdio>

struct vq_memory_context {};
struct vq_message_context {};

namespace {
vq_memory_context memoryContext;
vq_message_context messageContext;
}  // namespace

vq_memory_context* vqGetMemoryContext(void)
{
    return &memoryContext;
}

vq_message_context* vqGetMessageContext(void)
{
    return &messageContext;
}

int vq_mem_add_primary_message_table(vq_memory_context*, const MessageTable* table)
{
    fakes::callLog().push_back("primary " + std::to_string(table->count));
    return -1;  // a failing registration must not be retried
}

int vq_mem_add_language(vq_memory_context*, const char* language, const LanguageTable* table)
{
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
    return std::snprintf(buffer, room, "id %x", static_cast<unsigned>(id));
}

void vqSetLanguage(const char*) {}

const char* vqGetLanguage(void)
{
    return "en";
}

char* vqTmpnam(char* buffer, size_t size)
{
    if (size > 0) buffer[0] = '\0';
    return nullptr;
}
