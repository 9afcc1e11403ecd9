/*
 * Checks how text written to the library's error stream reaches the installed handler: when it is
 * delivered, in what pieces, and what a refusal does to later text. Each body runs in a child
 * process, because handlers are process-wide and a channel that has failed stays failed. The body
 * returns a short string, often counts written side by side, which the parent compares.
 */
#include "diagnostics/channels.h"
#include "diagnostics/message_printer.h"
#include "fakes/call_log.h"
#include "fakes/fake_crypto.h"
#include "support.h"

#include <gtest/gtest.h>

#include <memory>

using testing_support::HandlerLog;
using testing_support::inChildProcess;

namespace {

// The brackets show where one handler call ends and the next begins, which plain concatenation
// would hide.
std::string joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += "[" + text + "]";
    return all;
}

void printBadName(const char* name)
{
    zorrt::messagePrinter.printMessage(zorrt::errorStream(), ZORRT_BAD_INPUT_FILENAME, name);
}

}  // namespace

TEST(Channels, CataloguedMessageReachesErrorHandlerAsOneLine)
{
    const std::string seen = inChildProcess([] {
        HandlerLog log;
        set_zorrt_error_handler(log.handler());
        printBadName("x");
        return joined(log.texts);
    });
    // The line feed stands inside the bracket, so the message and its end of line came in a single
    // call.
    EXPECT_EQ(seen, "[Bad input filename: 'x'\n]");
}

TEST(Channels, FlushWithNothingPendingCallsNoHandler)
{
    const std::string seen = inChildProcess([] {
        HandlerLog log;
        set_zorrt_error_handler(log.handler());
        zorrt::errorStream() << std::flush;
        zorrt::errorStream().flush();
        return std::to_string(log.texts.size());
    });
    EXPECT_EQ(seen, "0");
}

TEST(Channels, FullBufferIsDeliveredInPiecesOf4096Bytes)
{
    const std::string seen = inChildProcess([] {
        HandlerLog log;
        set_zorrt_error_handler(log.handler());
        // The first 4096 bytes fill the buffer and the extra one forces them out, so one call has
        // been made before any flush. The 'b' stays behind until the flush below.
        zorrt::errorStream() << std::string(4096, 'a') << 'b';
        std::string result = std::to_string(log.texts.size());
        if (log.texts.size() == 1)
            result += " " + std::to_string(log.texts[0].size());
        zorrt::errorStream() << std::flush;
        return result + " " + log.texts.back();
    });
    EXPECT_EQ(seen, "1 4096 b");
}

TEST(Channels, OnlyMinusOneRefusesText)
{
    for (const int result : {0, 1, -2}) {
        // A new child for each result, so that a channel failed by one value cannot spoil the
        // check of the next.
        const std::string seen = inChildProcess([result] {
            HandlerLog log;
            set_zorrt_error_handler(log.handler(result));
            printBadName("a");
            printBadName("b");
            return std::to_string(log.texts.size());
        });
        // Two calls mean that the second message was still delivered, so the first result did not
        // fail the channel.
        EXPECT_EQ(seen, "2") << "handler result " << result;
    }
}

TEST(Channels, RefusedTextFailsTheChannelForGood)
{
    const std::string seen = inChildProcess([] {
        HandlerLog refusing;
        HandlerLog later;
        set_zorrt_error_handler(refusing.handler(-1));
        printBadName("a");
        printBadName("b");
        // A new handler does not revive the channel: the failed state belongs to the stream, not
        // to the handler.
        set_zorrt_error_handler(later.handler());
        printBadName("c");
        return std::to_string(refusing.texts.size()) + std::to_string(later.texts.size()) +
               (zorrt::errorStream().good() ? " good" : " failed");
    });
    // One text for the refusing handler, none for the later one. The second message is lost even
    // before the handlers are exchanged.
    EXPECT_EQ(seen, "10 failed");
}

TEST(Channels, EmptyHandlerFailsTheChannelWithoutReachingTheCaller)
{
    const std::string seen = inChildProcess([] {
        HandlerLog later;
        // The failure shows only in the stream's state, and the working handler installed next
        // receives nothing.
        set_zorrt_error_handler(ZorHandler());
        printBadName("a");  // must not throw
        set_zorrt_error_handler(later.handler());
        printBadName("b");
        return std::to_string(later.texts.size()) +
               (zorrt::errorStream().good() ? " good" : " failed");
    });
    EXPECT_EQ(seen, "0 failed");
}

TEST(Channels, SettersTellCryptoThenArchiverThenChangeTheirOwnChannel)
{
    const std::string seen = inChildProcess([] {
        HandlerLog before;
        HandlerLog after;
        set_zorrt_error_handler(before.handler());
        // Forgets the calls made by the setup above, so that the log holds just those of the two
        // setters under test.
        fakes::callLog().clear();
        // Text flushed while the siblings are told must still reach the old handler.
        fakes::cryptoSetterHook() = [] { zorrt::errorStream() << "during" << std::flush; };
        set_zorrt_error_handler(after.handler());
        set_zorrt_output_handler(after.handler());
        fakes::cryptoSetterHook() = nullptr;
        return joined(fakes::callLog()) + " " + joined(before.texts);
    });
    // Crypto comes before the archiver for both setters, and "during" is found with the old
    // handler, so the error setter changes its own channel last.
    EXPECT_EQ(seen, "[crypto error][archiver error][crypto output][archiver output] [during]");
}

TEST(Channels, OutputHandlerReceivesNothingFromThisLibrary)
{
    const std::string seen = inChildProcess([] {
        HandlerLog errors;
        HandlerLog output;
        set_zorrt_error_handler(errors.handler());
        set_zorrt_output_handler(output.handler());
        zorrtPrintQolFileInfo("notes.txt");
        return std::to_string(errors.texts.size()) + std::to_string(output.texts.size());
    });
    // One error text and no output text: even the information about a file goes through the error
    // channel.
    EXPECT_EQ(seen, "10");
}

TEST(Channels, TheInstalledHandlerObjectItselfIsCalled)
{
    const std::string seen = inChildProcess([] {
        // Refuses its second text: a copy per delivery would never get that far.
        struct RefusingSecond {
            // Shared by all copies of the handler, so the test can read the total, while own is
            // counted separately in each copy.
            std::shared_ptr<int> calls;
            int own = 0;
            int operator()(const char*)
            {
                ++*calls;
                return ++own == 2 ? -1 : 0;
            }
        };
        const auto calls = std::make_shared<int>(0);
        set_zorrt_error_handler(RefusingSecond{calls});
        printBadName("a");
        printBadName("b");
        printBadName("c");
        return std::to_string(*calls) + (zorrt::errorStream().good() ? " good" : " failed");
    });
    // "a" brings own to 1 and is accepted, "b" brings it to 2 and is refused, and "c" is never
    // delivered. With a fresh copy for each delivery own would stay at 1, giving "3 good".
    EXPECT_EQ(seen, "2 failed");
}
