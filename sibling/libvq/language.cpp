#include "language.h"

#include "platform.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace vq {
namespace {

// Unresolved means: read the environment on next use. Kept as one atomic so that a choice and
// a reset never tear against a concurrent reader.
enum State : int { Unresolved, ChosenEnglish, ChosenJapanese };

std::atomic<int> state{Unresolved};

State stateOf(Language language)
{
    return language == Language::Japanese ? ChosenJapanese : ChosenEnglish;
}

// POSIX order: LC_ALL overrides LC_MESSAGES, which overrides LANG; empty values count as unset.
// Without any, the system's own setting decides (on Windows, the language of its interface).
Language environmentLanguage()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return languageOfTag(value);
    }
    return userInterfaceIsJapanese() ? Language::Japanese : Language::English;
}

}  // namespace

Language languageOfTag(const char* tag)
{
    return tag != nullptr && std::strncmp(tag, "ja", 2) == 0 ? Language::Japanese
                                                             : Language::English;
}

Language currentLanguage()
{
    int current = state.load();
    if (current == Unresolved) {
        int resolved = stateOf(environmentLanguage());
        // A choice made meanwhile by another thread wins over the environment.
        if (state.compare_exchange_strong(current, resolved))
            current = resolved;
    }
    return current == ChosenJapanese ? Language::Japanese : Language::English;
}

void chooseLanguage(const char* tag)
{
    state.store(tag == nullptr ? Unresolved : stateOf(languageOfTag(tag)));
}

const char* languageCode(Language language) { return language == Language::Japanese ? "ja" : "en"; }

}  // namespace vq
