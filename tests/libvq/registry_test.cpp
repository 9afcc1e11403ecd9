#include "test_catalogue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class Registry : public ::testing::Test {
protected:
    // Most tables here have only primary text, and the fixed language keeps the machine's locale
    // from mattering.
    void SetUp() override { vqSetLanguage("en"); }
    void TearDown() override { vqSetLanguage(nullptr); }
};

// One way of damaging a table that is otherwise sound; name says in a failure message which one it
// was.
struct MalformedPrimary {
    const char* name;
    std::function<void(MessageTable&)> spoil;
};

TEST_F(Registry, RefusesMalformedPrimaryTables)
{
    TestCatalogue catalogue(0x81, {{1, "text", nullptr}});
    const MalformedPrimary cases[] = {
        {"count 0", [](MessageTable& t) { t.count = 0; }},
        {"count -1", [](MessageTable& t) { t.count = -1; }},
        {"null ids", [](MessageTable& t) { t.ids = nullptr; }},
        {"null names", [](MessageTable& t) { t.names = nullptr; }},
        {"null templates", [](MessageTable& t) { t.templates = nullptr; }},
        {"facility beyond 16 bits", [](MessageTable& t) { t.facility = 0x10000; }},
        {"negative facility", [](MessageTable& t) { t.facility = -1; }},
    };
    vq_memory_context* ctx = vqGetMemoryContext();
    for (const MalformedPrimary& c : cases) {
        // A fresh copy for each case, so exactly one field is wrong and the catalogue's own table
        // stays intact.
        MessageTable table = catalogue.primary();
        c.spoil(table);
        EXPECT_EQ(vq_mem_add_primary_message_table(ctx, &table), -1) << c.name;
    }
    EXPECT_EQ(vq_mem_add_primary_message_table(ctx, nullptr), -1);
    EXPECT_EQ(vq_mem_add_primary_message_table(nullptr, &catalogue.primary()), -1);
    // None of the refused calls may have left a table behind, not even in part.
    EXPECT_EQ(formatted(catalogue.id(1)), "<none>");
}

TEST_F(Registry, RefusesMalformedLanguageTables)
{
    TestCatalogue catalogue(0x82, {{1, "text", "japanese"}});
    // The language table's ids, templates and count are pointers to the real values. Null can
    // therefore occur at two levels, and these locals provide the inner one.
    const int32_t zero = 0;
    const int32_t* nullIds = nullptr;
    const char* const* nullTemplates = nullptr;
    // The lambdas that capture do so by reference, and the tables point at these locals, which
    // must outlive the loop below.
    const std::function<void(LanguageTable&)> spoilers[] = {
        [](LanguageTable& t) { t.facility = nullptr; },
        [](LanguageTable& t) { t.ids = nullptr; },
        [&](LanguageTable& t) { t.ids = &nullIds; },
        [](LanguageTable& t) { t.templates = nullptr; },
        [&](LanguageTable& t) { t.templates = &nullTemplates; },
        [](LanguageTable& t) { t.count = nullptr; },
        [&](LanguageTable& t) { t.count = &zero; },
    };
    vq_memory_context* ctx = vqGetMemoryContext();
    for (size_t i = 0; i < std::size(spoilers); ++i) {
        LanguageTable table = catalogue.language();
        spoilers[i](table);
        EXPECT_EQ(vq_mem_add_language(ctx, "ja", &table), -1) << "case " << i;
    }
    EXPECT_EQ(vq_mem_add_language(ctx, "ja", nullptr), -1);
    EXPECT_EQ(vq_mem_add_language(ctx, nullptr, &catalogue.language()), -1);
    EXPECT_EQ(vq_mem_add_language(ctx, "", &catalogue.language()), -1);
    EXPECT_EQ(vq_mem_add_language(nullptr, "ja", &catalogue.language()), -1);
}

TEST_F(Registry, ReplacesAndRemovesByTable)
{
    TestCatalogue first(0x83, {{1, "first", nullptr}});
    // The same facility as first, so registering it takes the place of that table.
    TestCatalogue second(0x83, {{1, "second", nullptr}});
    ASSERT_EQ(first.addPrimary(), 0);
    EXPECT_EQ(formatted(first.id(1)), "first");
    ASSERT_EQ(second.addPrimary(), 0);
    EXPECT_EQ(formatted(first.id(1)), "second");

    // Removal goes by the table and not by its facility: first shares 0x83 with second, but it
    // must not take second away.
    EXPECT_EQ(first.remove(), -1) << "a replaced table is no longer registered";
    EXPECT_EQ(formatted(first.id(1)), "second");
    EXPECT_EQ(second.remove(), 0);
    EXPECT_EQ(formatted(first.id(1)), "<none>");
    EXPECT_EQ(second.remove(), -1);
    EXPECT_EQ(vq_mem_remove_primary_message_table(vqGetMemoryContext(), nullptr), -1);
}

TEST_F(Registry, RemovingPrimaryRemovesItsLanguages)
{
    TestCatalogue catalogue(0x84, {{1, "english", "japanese"}});
    ASSERT_EQ(catalogue.addPrimary(), 0);
    ASSERT_EQ(catalogue.addJapanese(), 0);
    vqSetLanguage("ja");
    EXPECT_EQ(formatted(catalogue.id(1)), "japanese");
    ASSERT_EQ(catalogue.remove(), 0);
    // Only the primary table comes back while the language is still "ja". English text therefore
    // shows that the Japanese table went away together with the old primary one.
    ASSERT_EQ(catalogue.addPrimary(), 0);
    EXPECT_EQ(formatted(catalogue.id(1)), "english");
}

TEST_F(Registry, KeepsFacilitiesApart)
{
    TestCatalogue one(0x85, {{1, "one-1", nullptr}, {2, "one-2", nullptr}});
    TestCatalogue two(0x86, {{1, "two-1", nullptr}});
    ASSERT_EQ(one.addPrimary(), 0);
    ASSERT_EQ(two.addPrimary(), 0);
    EXPECT_EQ(formatted(one.id(1)), "one-1");
    EXPECT_EQ(formatted(one.id(2)), "one-2");
    EXPECT_EQ(formatted(two.id(1)), "two-1");
    // Facility 0x85 has a message 2 and 0x86 does not, so a lookup must not stray into the other
    // table.
    EXPECT_EQ(formatted(two.id(2)), "<none>");
    ASSERT_EQ(one.remove(), 0);
    EXPECT_EQ(formatted(one.id(1)), "<none>");
    EXPECT_EQ(formatted(two.id(1)), "two-1");
}

// Formatting threads see whole tables only, while others register, replace and remove tables
// and switch the language.
TEST_F(Registry, ServesSeveralThreads)
{
    // Both tables share facility 0x90, and each has the same text in both languages. A reader may
    // thus see "A x" or "B x" whatever the language is, and anything else is a failure.
    TestCatalogue stableA(0x90, {{1, "A %s", "A %1"}});
    TestCatalogue stableB(0x90, {{1, "B %s", "B %1"}});
    ASSERT_EQ(stableA.addPrimary(), 0);
    // Held by pointer, so a catalogue keeps its address for the threads even when the vector
    // grows.
    std::vector<std::unique_ptr<TestCatalogue>> churned;
    for (int i = 0; i < 4; ++i)
        churned.push_back(std::make_unique<TestCatalogue>(
            0x91 + i, std::vector<TestMessage>{{1, "churn %s", "churn-ja %1"}}));

    std::atomic<bool> stop{false};
    // The threads only count failures; the total is judged once, after all of them have been
    // joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            while (!stop) {
                std::string text = formatted(stableA.id(1), "x");
                if (text != "A x" && text != "B x")
                    ++failures;
            }
        });
    }
    for (auto& catalogue : churned) {
        // The pointer is copied into the lambda, because the loop variable refers to another
        // catalogue in the next pass.
        threads.emplace_back([&, table = catalogue.get()] {
            for (int round = 0; round < 2000; ++round) {
                if (table->addPrimary() != 0 || table->addJapanese() != 0)
                    ++failures;
                // Another thread switches the language meanwhile, so either text is right. No text
                // at all would be wrong, since only this thread removes the table.
                std::string text = formatted(table->id(1), "y");
                if (text != "churn y" && text != "churn-ja y")
                    ++failures;
                if (table->remove() != 0)
                    ++failures;
            }
        });
    }
    threads.emplace_back([&] {
        // Tables alternate every round and languages change every three, so six rounds go through
        // all six pairs: round 0 has B with "ja", round 1 A with "en", round 5 A with no choice.
        for (int round = 0; round < 2000; ++round) {
            (round % 2 == 0 ? stableB : stableA).addPrimary();
            vqSetLanguage(round % 3 == 0 ? "ja" : round % 3 == 1 ? "en" : nullptr);
        }
    });
    // Threads 0 to 3 are the readers, which run until stop is set. The others end by themselves
    // and are joined first, so the readers stay busy for as long as tables change.
    for (size_t i = 4; i < threads.size(); ++i)
        threads[i].join();
    stop = true;
    for (size_t i = 0; i < 4; ++i)
        threads[i].join();
    EXPECT_EQ(failures, 0);
}

}  // namespace
