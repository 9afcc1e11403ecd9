/*
 * Checks which language messages come out in: the one the application chose, or else the one the
 * locale variables name. One group sets LC_ALL, LC_MESSAGES and LANG in turn and looks at both the
 * reported language and the text actually formatted. Another checks how lookups fall back to the
 * primary table when the language table has no answer. The variables and the chosen language
 * belong to the whole process, so the tests put them back.
 */
#include "test_catalogue.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets or clears the three locale variables, and restores them afterwards.
class LocaleEnvironment {
public:
    // Copies the values, since a pointer from getenv may not survive a later change. saved_ is
    // kept apart because an unset variable and an empty one are restored differently.
    LocaleEnvironment()
    {
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(names_[i]);
            saved_[i] = value != nullptr;
            if (value != nullptr)
                values_[i] = value;
        }
    }
    // The variables go back first. The reset comes after them, so a later reading of the
    // environment finds the restored values.
    ~LocaleEnvironment()
    {
        for (int i = 0; i < 3; ++i)
            set(names_[i], saved_[i] ? values_[i].c_str() : nullptr);
        vqSetLanguage(nullptr);
    }
    // A null argument unsets the variable, while "" sets it to an empty value.
    void setAll(const char* lcAll, const char* lcMessages, const char* lang)
    {
        set("LC_ALL", lcAll);
        set("LC_MESSAGES", lcMessages);
        set("LANG", lang);
    }
    static void set(const char* name, const char* value)
    {
        libvq_test::setEnvironment(name, value);
    }

private:
    const char* names_[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    bool saved_[3] = {};
    std::string values_[3];
};

struct EnvironmentCase {
    const char* name;
    const char* lcAll;  // null: unset
    const char* lcMessages;
    const char* lang;
    const char* expected;  // null: the system's own choice
};

// The first variable that is set and not empty decides, in the order LC_ALL, LC_MESSAGES, LANG. In
// "LcMessagesCBeatsLang" LC_ALL is unset and LC_MESSAGES is "C", so the result is "en" although
// LANG names Japanese. With no usable value the choice is left to the system.
const EnvironmentCase environmentCases[] = {
    {"LcAllBeatsTheOthers", "ja_JP.UTF-8", "en_US.UTF-8", "C", "ja"},
    {"LcAllCBeatsJapanese", "C", "ja_JP.UTF-8", "ja_JP.UTF-8", "en"},
    {"LcMessagesBeatsLang", nullptr, "ja_JP.SJIS", "C", "ja"},
    {"LcMessagesCBeatsLang", nullptr, "C", "ja_JP", "en"},
    {"EmptyValuesSkipped", "", "", "ja_JP.UTF-8", "ja"},
    {"EmptyLcAllSkipped", "", "ja", nullptr, "ja"},
    {"LangAlone", nullptr, nullptr, "ja", "ja"},
    {"LangC", nullptr, nullptr, "C", "en"},
    {"LangBritish", nullptr, nullptr, "en_GB.UTF-8", "en"},
    {"AllEmpty", "", "", "", nullptr},
    {"NoneSet", nullptr, nullptr, nullptr, nullptr},
};

class LanguageFromEnvironment : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(LanguageFromEnvironment, FollowsPosixOrder)
{
    const EnvironmentCase& c = GetParam();
    // Worked out before the variables are changed.
    const std::string expected = c.expected != nullptr ? c.expected : libvq_test::systemLanguage();
    LocaleEnvironment environment;
    environment.setAll(c.lcAll, c.lcMessages, c.lang);
    // Drops any earlier choice, so that the variables just set are what counts.
    vqSetLanguage(nullptr);
    EXPECT_EQ(vqGetLanguage(), expected);

    TestCatalogue catalogue(0x71, {{1, "english", "japanese"}});
    ASSERT_EQ(catalogue.addPrimary(), 0);
    ASSERT_EQ(catalogue.addJapanese(), 0);
    // Any language other than "ja" gets the primary text, as the catalogue has no further table.
    EXPECT_EQ(formatted(catalogue.id(1)), expected == "ja" ? "japanese" : "english");
}

void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.name; }

// These names hold only letters, so they can serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(Variables, LanguageFromEnvironment, ::testing::ValuesIn(environmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageChoice, ApplicationChoiceOverridesEnvironmentUntilReset)
{
    LocaleEnvironment environment;
    environment.setAll(nullptr, nullptr, "C");
    vqSetLanguage("ja");
    EXPECT_STREQ(vqGetLanguage(), "ja");
    // A locale name is reduced to its language: "ja_JP.SJIS" is reported as "ja".
    vqSetLanguage("ja_JP.SJIS");
    EXPECT_STREQ(vqGetLanguage(), "ja");
    // A language other than the two known here is reported as "en".
    vqSetLanguage("fr");
    EXPECT_STREQ(vqGetLanguage(), "en");

    // The environment now says Japanese, so the "en" that follows can only come from the
    // application's choice.
    environment.setAll(nullptr, nullptr, "ja_JP.UTF-8");
    vqSetLanguage("en");
    EXPECT_STREQ(vqGetLanguage(), "en");
    vqSetLanguage(nullptr);
    EXPECT_STREQ(vqGetLanguage(), "ja") << "the environment is read again after a reset";
}

class LanguageFallback : public ::testing::Test {
protected:
    void TearDown() override { vqSetLanguage(nullptr); }
    // Message 2 has no Japanese text, which gives the fallback test an identifier that the
    // language table lacks. The two texts of message 1 differ, so the result shows which table was
    // used.
    TestCatalogue catalogue{0x72, {{1, "E1 %s", "J1 %1"}, {2, "E2 %s", nullptr}}};
};

TEST_F(LanguageFallback, JapaneseTableSuppliesItsTemplates)
{
    ASSERT_EQ(catalogue.addPrimary(), 0);
    ASSERT_EQ(catalogue.addJapanese(), 0);
    vqSetLanguage("ja");
    EXPECT_EQ(formatted(catalogue.id(1), "x"), "J1 x");
    vqSetLanguage("en");
    EXPECT_EQ(formatted(catalogue.id(1), "x"), "E1 x");
}

TEST_F(LanguageFallback, PrimaryTemplateWhenLanguageTableLacksTheId)
{
    ASSERT_EQ(catalogue.addPrimary(), 0);
    ASSERT_EQ(catalogue.addJapanese(), 0);
    vqSetLanguage("ja");
    // The fallback works per message: the Japanese table is registered and active, yet this one
    // comes from the primary table.
    EXPECT_EQ(formatted(catalogue.id(2), "x"), "E2 x");
}

TEST_F(LanguageFallback, PrimaryTemplateWithoutLanguageTable)
{
    ASSERT_EQ(catalogue.addPrimary(), 0);
    vqSetLanguage("ja");
    EXPECT_EQ(formatted(catalogue.id(1), "x"), "E1 x");
}

// A language table cannot be removed on its own, so this one lives as long as the process.
TEST(LanguageTableAlone, FormatsNothingWithoutPrimaryTable)
{
    static TestCatalogue languageOnly(0x73, {{1, "E1", "J1"}});
    ASSERT_EQ(languageOnly.addJapanese(), 0);
    vqSetLanguage("ja");
    // The language table does hold text for this identifier. Without a primary table for the
    // facility it is not used.
    EXPECT_EQ(formatted(languageOnly.id(1)), "<none>");
    vqSetLanguage(nullptr);
}

}  // namespace
