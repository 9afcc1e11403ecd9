/*
 * Compares the library's two message tables with a readable list, then prints messages and checks
 * the text that arrives at the error handler. The table tests read the tables directly. The
 * printing tests run in a child process, because the handler, the libvq language and the printer's
 * registration are process-wide and would leak into later tests. There the body installs a
 * HandlerLog, sets the language where the wording matters, prints, and returns a string for the
 * parent to compare.
 */
#include "diagnostics/channels.h"
#include "diagnostics/message_catalog.h"
#include "diagnostics/message_printer.h"
#include "support.h"
#include "test_platform.h"

#include <libvq.h>

#include <gtest/gtest.h>

#include <string>

using testing_support::fromCodePage932;
using testing_support::HandlerLog;
using testing_support::inChildProcess;

namespace {

// The catalogue as a reader sees it: the Japanese texts here are UTF-8, where the library
// stores code page 932 bytes.
const zorrt::CatalogRow expected[] = {
    {0x3A0001, "ZORRT_FILE_OPEN_FAILED", "Failed to open file '%s'.",
     "ファイル '%1' を開けませんでした"},
    {0x3A0002, "ZORRT_FILE_EMPTY",
     "Failed to read any information from file: '%s.' File may be empty, corrupt, or invalid.",
     "ファイルから何らかの情報を読み込めませんでした:'%1.'"
     "ファイルは空か、壊れているか、正しくないかもしれません"},
    {0x3A0003, "ZORRT_BAD_INPUT_FILENAME", "Bad input filename: '%s'",
     "入力のファイル名が違います: '%1'"},
    {0x3A0004, "ZORRT_UNENCRYPTED_FILE_TYPE",
     "File '%s' is of a type not typically encrypted. Version information is unavailable for "
     "unencrypted files.",
     "ファイル '%1'は、通常の暗号化のタイプではありません。 "
     "バージョン情報は暗号化されていないファイルに対して利用できません。"},
    {0x3A0005, "ZORRT_NO_VERSION_INFO",
     "File '%s' appears to be unencrypted. Version information is unavailable in non-encrypted "
     "filetypes.",
     "ファイル "
     "'%1'"
     "は、暗号化されていないようです。バージョン情報は非暗号化のファイルタイプでは利用できません"
     "。"},
    {0x3A0006, "ZORRT_VER_INFO",
     "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%% \n \"*** FILE VERSION INFORMATION ***\" \n "
     "FILENAME:    %s \n KPB VERSION: %s \n QOL VERSION: %s \n TRX VERSION: %s \n "
     "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
     "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%\n\"*** ファイルバージョン情報 ***\"\nファイル名:    "
     "%1\nKPB バージョン: %2\nQOL バージョン: %3\nTRX バージョン: "
     "%4\n%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%"},
    {0x3A0007, "ZORRT_ERROR_READING_VER_STR", "Error reading valid version string from file: %s",
     "ファイルから有効なバージョン文字列を読み込み中にエラー: %1"},
    {0x3A0008, "ZORRT_COULD_NOT_OPEN_FILE", "Could not open: %s", "開くことができません: %1"},
};
// The loops below index this list up to catalogSize, so a message added to the library without a
// row here must stop the build rather than read past the end.
static_assert(sizeof(expected) / sizeof(expected[0]) == zorrt::catalogSize, "");

}  // namespace

TEST(Catalogue, PrimaryTableHoldsTheEnglishMessagesInOrder)
{
    const MessageTable& table = zorrt::primaryMessageTable;
    // An ASSERT, because the loop would otherwise index arrays of an unexpected length.
    ASSERT_EQ(table.count, zorrt::catalogSize);
    EXPECT_EQ(table.facility, 0x3A);
    EXPECT_STREQ(table.reserved, "");
    for (int i = 0; i < zorrt::catalogSize; ++i) {
        EXPECT_EQ(table.ids[i], expected[i].id);
        EXPECT_STREQ(table.names[i], expected[i].name);
        EXPECT_STREQ(table.templates[i], expected[i].english) << expected[i].name;
    }
}

// The language table holds pointers to its count, facility, identifiers and templates, hence the
// extra dereference throughout this test.
TEST(Catalogue, JapaneseTableHoldsCodePage932Templates)
{
    const LanguageTable& table = zorrt::japaneseMessageTable;
    ASSERT_EQ(*table.count, zorrt::catalogSize);
    EXPECT_EQ(*table.facility, 0x3A);
    // Compares addresses, not contents: both languages must use the one identifier array, so that
    // a position means the same message in either table.
    EXPECT_EQ(*table.ids, zorrt::primaryMessageTable.ids);
    // The stored bytes are converted to UTF-8 first, since the expected texts are written in it.
    for (int i = 0; i < zorrt::catalogSize; ++i)
        EXPECT_EQ(fromCodePage932((*table.templates)[i]), expected[i].japanese) << expected[i].name;
}

TEST(Catalogue, BannerRuleLinesPrintAsTwentyPercentSigns)
{
    const std::string seen = inChildProcess([] {
        HandlerLog log;
        set_zorrt_error_handler(log.handler());
        vqSetLanguage("en");
        // The template has four placeholders, filled by the file name and three versions. The null
        // pointer comes after them and must leave no trace in the text.
        zorrt::messagePrinter.printMessage(zorrt::errorStream(), ZORRT_VER_INFO, "f.m", "4.0.0.0",
                                           "1.0.0.0", "1.0.0.0", static_cast<const char*>(nullptr));
        // The banner has line feeds inside it but must still arrive in one handler call. If it
        // does not, the number of calls is returned, so that the failed comparison shows what
        // happened.
        return log.texts.size() == 1 ? log.texts[0] : "calls: " + std::to_string(log.texts.size());
    });
    // In a printf-style template two percent signs print as one, so the forty in the template come
    // out as twenty.
    const std::string rule(20, '%');
    EXPECT_EQ(seen,
              rule +
                  " \n \"*** FILE VERSION INFORMATION ***\" \n FILENAME:    f.m \n"
                  " KPB VERSION: 4.0.0.0 \n QOL VERSION: 1.0.0.0 \n TRX VERSION: 1.0.0.0 \n " +
                  rule + "\n");
}

TEST(Catalogue, JapaneseIsPrintedWhenLibvqSpeaksIt)
{
    const std::string seen = inChildProcess([] {
        HandlerLog log;
        set_zorrt_error_handler(log.handler());
        vqSetLanguage("ja");
        zorrt::messagePrinter.printMessage(zorrt::errorStream(), ZORRT_COULD_NOT_OPEN_FILE, "a.p");
        // The handler receives code page 932 bytes, which are decoded here so that the comparison
        // is made in UTF-8. An empty log gives a word instead of an access to a missing element.
        return log.texts.empty() ? std::string("nothing") : fromCodePage932(log.texts[0]);
    });
    // The Japanese template marks its argument as %1 where the English one has %s, and the printer
    // adds the closing line feed in both languages.
    EXPECT_EQ(seen, "開くことができません: a.p\n");
}

TEST(Catalogue, LongestMessageIsDeliveredWholeAndLongerOnesAreCut)
{
    const std::string seen = inChildProcess([] {
        HandlerLog log;
        set_zorrt_error_handler(log.handler());
        vqSetLanguage("en");
        // "Could not open: " is 16 characters.
        const std::string fits(2046 - 16, 'x');
        // With the prefix this makes 3016 characters, well over the 2046 that are delivered before
        // the line feed.
        const std::string tooLong(3000, 'y');
        zorrt::messagePrinter.printMessage(zorrt::errorStream(), ZORRT_COULD_NOT_OPEN_FILE,
                                           fits.c_str());
        zorrt::messagePrinter.printMessage(zorrt::errorStream(), ZORRT_COULD_NOT_OPEN_FILE,
                                           tooLong.c_str());
        std::string result;
        for (const std::string& text : log.texts)
            result += std::to_string(text.size()) + (text.back() == '\n' ? "+lf " : " ");
        // The printer must still be registered after a message that had to be cut.
        return result + (zorrt::messagePrinter.registered ? "registered" : "unregistered");
    });
    // The fitting message is 16 + 2030 = 2046 characters and a line feed, 2047 in all. The long
    // one is cut to the same length and keeps its line feed, so a handler still gets a complete
    // line.
    EXPECT_EQ(seen, "2047+lf 2047+lf registered");
}

TEST(Catalogue, UnknownIdentifierPrintsNothing)
{
    const std::string seen = inChildProcess([] {
        HandlerLog log;
        set_zorrt_error_handler(log.handler());
        // The catalogue has eight messages, so number nine is the first beyond its end.
        zorrt::messagePrinter.printMessage(zorrt::errorStream(), zorrt::messageId(9), "x");
        // This identifier has 0x3B where the catalogue's have 0x3A, so it must not be taken for
        // message 1 of this library.
        zorrt::messagePrinter.printMessage(zorrt::errorStream(), 0x3B0001, "x");
        return std::to_string(log.texts.size());
    });
    EXPECT_EQ(seen, "0");
}

TEST(Catalogue, MessageWithoutCallerIsRegisteredAndFormattable)
{
    const std::string seen = inChildProcess([] {
        HandlerLog log;
        set_zorrt_error_handler(log.handler());
        vqSetLanguage("en");
        zorrt::messagePrinter.printMessage(zorrt::errorStream(), ZORRT_NO_VERSION_INFO, "n.m");
        return log.texts.empty() ? std::string("nothing") : log.texts[0];
    });
    EXPECT_EQ(seen,
              "File 'n.m' appears to be unencrypted. Version information is unavailable in "
              "non-encrypted filetypes.\n");
}
