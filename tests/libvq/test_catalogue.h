// Message tables made by the tests, registered for their lifetime, and a variadic front end
// to vq_vsprintm.
#ifndef LIBVQ_TEST_CATALOGUE_H
#define LIBVQ_TEST_CATALOGUE_H

#include "libvq.h"

#include <cstdarg>
#include <string>
#include <vector>

struct TestMessage {
    int number;            // lower 16 bits of the identifier
    const char* english;   // primary template
    const char* japanese;  // null: absent from the Japanese table
};

// Owns the arrays that the registered tables point to, so it must stay where it was made.
class TestCatalogue {
public:
    TestCatalogue(int32_t facility, const std::vector<TestMessage>& messages) : facility_(facility)
    {
        for (const TestMessage& message : messages) {
            ids_.push_back(id(message.number));
            names_.push_back("TEST_MESSAGE");
            english_.push_back(message.english);
            if (message.japanese != nullptr) {
                japaneseIds_.push_back(id(message.number));
                japanese_.push_back(message.japanese);
            }
        }
        primary_ = {static_cast<int32_t>(ids_.size()),
                    facility_,
                    ids_.data(),
                    names_.data(),
                    english_.data(),
                    ""};
        japaneseCount_ = static_cast<int32_t>(japaneseIds_.size());
        japaneseIdsPointer_ = japaneseIds_.data();
        japaneseTemplatesPointer_ = japanese_.data();
        language_ = {&facility_, &japaneseIdsPointer_, &japaneseTemplatesPointer_, &japaneseCount_};
    }
    ~TestCatalogue() { vq_mem_remove_primary_message_table(vqGetMemoryContext(), &primary_); }
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;

    int addPrimary() { return vq_mem_add_primary_message_table(vqGetMemoryContext(), &primary_); }
    int addJapanese() { return vq_mem_add_language(vqGetMemoryContext(), "ja", &language_); }
    int remove() { return vq_mem_remove_primary_message_table(vqGetMemoryContext(), &primary_); }
    int32_t id(int number) const { return (facility_ << 16) | number; }
    const MessageTable& primary() const { return primary_; }
    const LanguageTable& language() const { return language_; }

private:
    int32_t facility_;
    std::vector<int32_t> ids_;
    std::vector<const char*> names_;
    std::vector<const char*> english_;
    std::vector<int32_t> japaneseIds_;
    std::vector<const char*> japanese_;
    MessageTable primary_{};
    int32_t japaneseCount_ = 0;
    const int32_t* japaneseIdsPointer_ = nullptr;
    const char* const* japaneseTemplatesPointer_ = nullptr;
    LanguageTable language_{};
};

inline int formatInto(char* buffer, size_t room, int32_t id, ...)
{
    va_list args;
    va_start(args, id);
    int result = vq_vsprintm(vqGetMessageContext(), buffer, room, id, args);
    va_end(args);
    return result;
}

// The formatted text of id with up to three arguments, or "<none>" when nothing was produced.
inline std::string formatted(int32_t id, const char* a = nullptr, const char* b = nullptr,
                             const char* c = nullptr)
{
    char buffer[512];
    int written = formatInto(buffer, sizeof buffer, id, a, b, c);
    return written < 1 ? "<none>" : std::string(buffer, static_cast<size_t>(written));
}

#endif  // LIBVQ_TEST_CATALOGUE_H
