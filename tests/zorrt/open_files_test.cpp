// Windows refuses to delete a file that is still open: every file the library opens is closed
// when its call returns, whatever the outcome.
#include "counting_array.h"
#include "fakes/fake_crypto.h"
#include "support.h"
#include "test_platform.h"

#include <libvq.h>
#include <zorrt.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

using testing_support::HandlerLog;
using testing_support::TemporaryFolder;

// Runs reading and version printing through success, failed decoding, empty input and bad headers,
// comparing the handle count around each call and then deleting the file.
TEST(OpenFiles, EveryFileIsClosedAndDeletableWhenTheCallReturns)
{
    vqSetLanguage("en");
    HandlerLog errors;
    set_zorrt_error_handler(errors.handler());
    ZorContext context;
    // A new array for each call, so no case sees what an earlier one delivered. The lambda also
    // gives reading the same signature as zorrtPrintQolFileInfo, so one table holds both.
    const auto read = [&context](const char* path) {
        CountingArray array;
        return zorrtReadQolFile(path, context, array, 0);
    };
    const std::string header = "V1KPB4000QOL1000TRX1000";
    const struct {
        const char* name;
        std::string bytes;
        bool applyResult;
        const char* clear;
        std::function<bool(const char*)> call;
        bool result;
    } cases[] = {
        {"notes.txt", "stored", true, "clear", read, true},
        {"data.m", "stored", true, "clear", read, true},
        {"failing.p", "stored", false, "clear", read, false},
        {"nothing-clear.auth", "stored", true, "", read, false},
        {"empty.txt", "", true, "clear", read, false},
        {"banner.m", header, true, "", zorrtPrintQolFileInfo, true},
        {"short.p", header.substr(0, 5), true, "", zorrtPrintQolFileInfo, false},
        {"wrong.qol", std::string(30, 'x'), true, "", zorrtPrintQolFileInfo, false},
    };
    const TemporaryFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the two settings below, because the reset would overwrite them with the
        // defaults.
        fakes::resetCrypto();
        fakes::transformBehaviour().applyResult = c.applyResult;
        fakes::transformBehaviour().output = c.clear;
        const std::string path = folder.write(c.name, c.bytes);
        // Counted after the file is written, so only handles left behind by the call can make a
        // difference.
        const int handles = testing_support::openHandleCount();
        EXPECT_EQ(c.call(path.c_str()), c.result);
        EXPECT_EQ(testing_support::openHandleCount(), handles);
        std::error_code error;
        EXPECT_TRUE(std::filesystem::remove(path, error)) << error.message();
    }
    // Replaces the handler taken from the local log before that log is destroyed.
    set_zorrt_error_handler([](const char*) { return 0; });
}
