/*
 * Checks that zorrtPrintQolFileInfo sends exactly one message to the error handler for each
 * outcome, and returns the matching result. The helpers build the expected texts from the path,
 * and the fixture installs a new log for each test. A table covers names and header contents;
 * separate tests cover locked files, bad names and handles left open.
 */
#include "file_checks.h"
#include "support.h"
#include "test_platform.h"

#include <libvq.h>
#include <zorrt.h>

#include <gtest/gtest.h>

#include <map>

using testing_support::HandlerLog;
using testing_support::TemporaryFolder;

namespace {

// 23 characters. Each group of four digits appears in the banner with dots between: 4000 as
// 4.0.0.0.
const std::string header = "V1KPB4000QOL1000TRX1000";

std::string banner(const std::string& path)
{
    const std::string rule(20, '%');
    return rule + " \n \"*** FILE VERSION INFORMATION ***\" \n FILENAME:    " + path +
           " \n KPB VERSION: 4.0.0.0 \n QOL VERSION: 1.0.0.0 \n TRX VERSION: 1.0.0.0 \n " + rule +
           "\n";
}

std::string unencrypted(const std::string& path)
{
    return "File '" + path +
           "' is of a type not typically encrypted. Version information is unavailable for "
           "unencrypted files.\n";
}

class VersionInfo : public ::testing::Test {
protected:
    // The log belongs to the fixture object, which is new for each test, so the handler must be
    // installed again each time.
    void SetUp() override
    {
        vqSetLanguage("en");
        set_zorrt_error_handler(errors.handler());
    }

    HandlerLog errors;
    TemporaryFolder folder;
};

}  // namespace

TEST_F(VersionInfo, EachOutcomeIsOneMessage)
{
    std::string digitChanged = header;
    // Index 6 is the second digit of 4000, which becomes 4100: right shape, wrong version.
    digitChanged[6] = '1';
    std::string zeroInside = header;
    // Index 10 is the O of QOL. The string keeps its 23 characters, so only the content is wrong,
    // not the length.
    zeroInside[10] = '\0';
    const bool fifo = testing_support::makeFifo(folder.path("pipe.m"));

    // The values index the bytes array in the loop, so both must keep the same order.
    enum Contents { none, headerOnly, headerAndMore, shortHeader, wrongDigit, zeroByte };
    // Kinds are compared with their letter case here: prog.M and data.QOL hold a valid header and
    // still count as unencrypted. A bare "m" has no extension, while ".m" is one.
    const struct {
        std::string name;
        Contents contents;
        bool result;
        const char* message;  // "banner", "unencrypted", "cannot open" or "bad header"
    } cases[] = {
        {"notes.txt", none, true, "unencrypted"},
        {"prog.M", headerOnly, true, "unencrypted"},
        {"data.QOL", headerOnly, true, "unencrypted"},
        {"a.qolx", none, true, "unencrypted"},
        {"a.m.bak", none, true, "unencrypted"},
        {"m", none, true, "unencrypted"},
        {"a.p", none, false, "cannot open"},
        {"pipe.m", none, false, "cannot open"},
        {"exact.m", headerOnly, true, "banner"},
        {".m", headerOnly, true, "banner"},
        {"long.qol", headerAndMore, true, "banner"},
        {"short.p", shortHeader, false, "bad header"},
        {"digit.m", wrongDigit, false, "bad header"},
        {"zero.m", zeroByte, false, "bad header"},
    };
    for (const auto& c : cases) {
        if (c.name == "pipe.m" && !fifo)
            continue;  // the file system has no FIFOs
        const std::string path = folder.path(c.name);
        // The shortened header has 22 characters, one fewer than a complete one.
        const std::string bytes[] = {
            "", header, header + "and more", header.substr(0, 22), digitChanged, zeroInside};
        // Names without contents are never created, yet notes.txt must still succeed: its kind is
        // settled without opening a file.
        if (c.contents != none)
            folder.write(c.name, bytes[c.contents]);
        const std::map<std::string, std::string> messages = {
            {"banner", banner(path)},
            {"unencrypted", unencrypted(path)},
            {"cannot open", "Could not open: " + path + "\n"},
            {"bad header", "Error reading valid version string from file: " + path + "\n"},
        };
        // Emptied for each case, so the comparison below also proves that no second message was
        // sent.
        errors.texts.clear();
        EXPECT_EQ(zorrtPrintQolFileInfo(path.c_str()), c.result) << c.name;
        EXPECT_EQ(errors.texts, std::vector<std::string>{messages.at(c.message)}) << c.name;
    }
}

TEST_F(VersionInfo, FileThatCannotBeOpenedIsReported)
{
    // The header is valid, so being locked is the only reason left for failure.
    const std::string path = folder.write("locked.m", header);
    const testing_support::UnreadableFile locked(path);
    if (!locked.unreadable())
        GTEST_SKIP() << "a file cannot be kept unreadable here (root reads everything)";
    EXPECT_FALSE(zorrtPrintQolFileInfo(path.c_str()));
    EXPECT_EQ(errors.texts, std::vector<std::string>{"Could not open: " + path + "\n"});
}

TEST_F(VersionInfo, BadNamesAreRefused)
{
    EXPECT_FALSE(zorrtPrintQolFileInfo(nullptr));
    EXPECT_FALSE(zorrtPrintQolFileInfo(""));
    // A null name is shown as (null) and an empty one as nothing between the quotes.
    EXPECT_EQ(errors.texts, (std::vector<std::string>{"Bad input filename: '(null)'\n",
                                                      "Bad input filename: ''\n"}));
}

TEST_F(VersionInfo, NoFileStaysOpen)
{
    const std::string good = folder.write("good.m", header);
    const std::string bad = folder.write("bad.p", "V1");
    const int before = testing_support::openHandleCount();
    // Repeated over a good and a short file, so a handle left open on either path would show in
    // the count.
    for (int i = 0; i < 20; ++i) {
        zorrtPrintQolFileInfo(good.c_str());
        zorrtPrintQolFileInfo(bad.c_str());
    }
    EXPECT_EQ(testing_support::openHandleCount(), before);
    EXPECT_EQ(std::remove(good.c_str()), 0);
}
