/*
 * Maps each facility to its primary table and its translations, holding only pointers, so a table
 * must stay alive while it is registered. Registration checks a table before taking the exclusive
 * lock, while lookups run under the shared lock that withTemplate holds until the template has
 * been used. The primary table decides whether an id exists; a translation can only replace its
 * text.
 */
#include "message_registry.h"

#include <cctype>

namespace vq {
namespace {

constexpr int32_t maxFacility = 0xFFFF;

// The upper 16 bits; shifting as unsigned keeps a negative id from extending its sign, so
// 0x80010002 gives 0x8001.
int32_t facilityOf(int32_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id) >> 16); }

bool isWellFormed(const MessageTable* table)
{
    return table != nullptr && table->count > 0 && table->facility >= 0 &&
           table->facility <= maxFacility && table->ids != nullptr && table->names != nullptr &&
           table->templates != nullptr;
}

bool isWellFormed(const LanguageTable* table)
{
    // The fields are pointers to the values, so each is tested before it is dereferenced.
    return table != nullptr && table->facility != nullptr && *table->facility >= 0 &&
           *table->facility <= maxFacility && table->ids != nullptr && *table->ids != nullptr &&
           table->templates != nullptr && *table->templates != nullptr && table->count != nullptr &&
           *table->count > 0;
}

// "ja_JP.SJIS" and "JA" are both registered as "ja"; empty tags are refused.
std::string languageKey(const char* tag)
{
    std::string key;
    for (const char* p = tag; *p != '\0' && std::isalpha(static_cast<unsigned char>(*p)); ++p)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return key;
}

int indexOf(int32_t id, const int32_t* ids, int32_t count)
{
    // A linear search, so the ids need no order; among duplicates the first one wins.
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] == id)
            return i;
    return -1;
}

}  // namespace

int MessageRegistry::addPrimary(const MessageTable* table)
{
    if (!isWellFormed(table))
        return -1;
    std::unique_lock<std::shared_mutex> lock(mutex_);
    // Sets only the primary pointer, so translations already registered for the facility stay.
    facilities_[table->facility].primary = table;
    return 0;
}

int MessageRegistry::addLanguage(const char* tag, const LanguageTable* table)
{
    if (tag == nullptr || !isWellFormed(table))
        return -1;
    std::string key = languageKey(tag);
    if (key.empty())
        return -1;
    std::unique_lock<std::shared_mutex> lock(mutex_);
    // A translation may come before its primary table; the entry then has a null primary, and
    // findTemplate finds nothing until addPrimary fills it.
    facilities_[*table->facility].languages[key] = table;
    return 0;
}

int MessageRegistry::removePrimary(const MessageTable* table)
{
    if (table == nullptr)
        return -1;
    std::unique_lock<std::shared_mutex> lock(mutex_);
    auto entry = facilities_.find(table->facility);
    // A table that has since been replaced must not remove its successor, hence the comparison of
    // pointers.
    if (entry == facilities_.end() || entry->second.primary != table)
        return -1;
    // This drops the facility's translations as well, so they must be added again along with a new
    // primary table.
    facilities_.erase(entry);
    return 0;
}

// Takes no lock itself; the caller must hold mutex_, as withTemplate does.
const char* MessageRegistry::findTemplate(int32_t id, const std::string& language) const
{
    auto entry = facilities_.find(facilityOf(id));
    if (entry == facilities_.end() || entry->second.primary == nullptr)
        return nullptr;
    const MessageTable& primary = *entry->second.primary;
    int index = indexOf(id, primary.ids, primary.count);
    if (index < 0)
        return nullptr;

    auto translated = entry->second.languages.find(language);
    if (translated != entry->second.languages.end()) {
        const LanguageTable& table = *translated->second;
        // The translation may order its ids differently or leave some out, so the primary's index
        // cannot be reused.
        int at = indexOf(id, *table.ids, *table.count);
        if (at >= 0 && (*table.templates)[at] != nullptr)
            return (*table.templates)[at];
    }
    return primary.templates[index];
}

}  // namespace vq
