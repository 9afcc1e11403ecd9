// The C entry points. Nothing thrown inside may cross them: every failure becomes a result.
#include "libvq.h"

#include "language.h"
#include "message_formatter.h"
#include "message_registry.h"
#include "temporary_name.h"

#include <algorithm>
#include <climits>
#include <vector>

struct vq_memory_context {
    vq::MessageRegistry registry;
};

struct vq_message_context {
    vq_memory_context* memory;
};

namespace {

// Never destroyed: libraries that registered tables may still format messages while they
// unload, which can happen after our own static objects would be gone.
vq_memory_context& memoryContext()
{
    static vq_memory_context* context = new vq_memory_context();
    return *context;
}

vq_message_context& messageContext()
{
    static vq_message_context* context = new vq_message_context{&memoryContext()};
    return *context;
}

// A registry call made through the C interface: -1 for no context, and for anything thrown.
template <class Call>
int onRegistry(vq_memory_context* ctx, Call call)
{
    if (ctx == nullptr)
        return -1;
    try {
        return call(ctx->registry);
    } catch (...) {
        return -1;
    }
}

vq::Encoding encodingOf(vq::Language language)
{
    return language == vq::Language::Japanese ? vq::Encoding::ShiftJis : vq::Encoding::Utf8;
}

// A va_list can only be walked forward, so positional arguments need them all in hand first.
std::vector<const char*> collectArguments(int count, va_list args)
{
    std::vector<const char*> collected(static_cast<size_t>(count));
    va_list walk;
    va_copy(walk, args);
    for (const char*& argument : collected)
        argument = va_arg(walk, const char*);
    va_end(walk);
    return collected;
}

}  // namespace

extern "C" {

vq_memory_context* vqGetMemoryContext(void)
{
    try {
        return &memoryContext();
    } catch (...) {
        return nullptr;
    }
}

vq_message_context* vqGetMessageContext(void)
{
    try {
        return &messageContext();
    } catch (...) {
        return nullptr;
    }
}

int vq_mem_add_primary_message_table(vq_memory_context* ctx, const MessageTable* table)
{
    return onRegistry(ctx,
                      [&](vq::MessageRegistry& registry) { return registry.addPrimary(table); });
}

int vq_mem_add_language(vq_memory_context* ctx, const char* language, const LanguageTable* table)
{
    return onRegistry(
        ctx, [&](vq::MessageRegistry& registry) { return registry.addLanguage(language, table); });
}

int vq_mem_remove_primary_message_table(vq_memory_context* ctx, const MessageTable* table)
{
    return onRegistry(ctx,
                      [&](vq::MessageRegistry& registry) { return registry.removePrimary(table); });
}

int vq_vsprintm(vq_message_context* ctx, char* buffer, size_t room, int32_t id, va_list args)
{
    if (ctx == nullptr || ctx->memory == nullptr || buffer == nullptr || room == 0)
        return -1;
    buffer[0] = '\0';
    // The result is an int, so no more than INT_MAX characters are ever written.
    room = std::min(room, static_cast<size_t>(INT_MAX) + 1);
    try {
        vq::Language language = vq::currentLanguage();
        return ctx->memory->registry.withTemplate(
            id, vq::languageCode(language), [&](const char* text) {
                std::vector<const char*> arguments =
                    collectArguments(vq::argumentsNeeded(text), args);
                return static_cast<int>(
                    vq::expandTemplate(text, arguments.data(), buffer, room, encodingOf(language)));
            });
    } catch (...) {
        buffer[0] = '\0';
        return -1;
    }
}

void vqSetLanguage(const char* language) { vq::chooseLanguage(language); }

const char* vqGetLanguage(void) { return vq::languageCode(vq::currentLanguage()); }

char* vqTmpnam(char* buffer, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    try {
        if (vq::createTemporaryFile(buffer, size))
            return buffer;
    } catch (...) {
        // Reported below like any other failure to make the file.
    }
    if (size > 0)
        buffer[0] = '\0';
    return nullptr;
}

}  // extern "C"
