// The error handler: one text per message, and no handler failure reaches the caller.
#include "support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zorrtcrypto_test;

namespace {

// Makes one failure that reports "zorrtcrypto: cannot make a context: no key was given\n".
void provokeMessage() { EXPECT_EQ(zorrtcryptoContextFromKey(nullptr), nullptr); }

TEST(ErrorHandler, ReceivesEachMessageAsOneTextEndingInLineFeed)
{
    CapturedMessages messages;
    provokeMessage();
    provokeMessage();
    // Two failures must give two texts, not one joined text. The assert also guards the index
    // below.
    ASSERT_EQ(messages.texts().size(), 2u);
    EXPECT_EQ(messages.texts()[0], "zorrtcrypto: cannot make a context: no key was given\n");
}

TEST(ErrorHandler, EmptyHandlerIsSkipped)
{
    // Calling an empty boost::function throws bad_function_call, so the message has to be dropped
    // without a call.
    set_zorrtcrypto_error_handler(boost::function1<int, const char*>());
    provokeMessage();
}

TEST(ErrorHandler, RefusingHandlerStillGetsLaterMessages)
{
    int calls = 0;
    // A refusal does not close this channel, unlike zorrt's, which loses later messages once a
    // handler has returned a negative value.
    set_zorrtcrypto_error_handler([&calls](const char*) {
        ++calls;
        return -1;
    });
    provokeMessage();
    provokeMessage();
    // The handler refers to the local calls, so it is removed before that goes out of scope.
    set_zorrtcrypto_error_handler(boost::function1<int, const char*>());
    EXPECT_EQ(calls, 2);
}

TEST(ErrorHandler, ThrowingHandlerNeverReachesTheCaller)
{
    // The return type is spelled out because a lambda that just throws would be deduced as
    // returning void.
    set_zorrtcrypto_error_handler([](const char*) -> int { throw std::runtime_error("boom"); });
    EXPECT_NO_THROW(provokeMessage());
    // The same exception an empty handler raises, this time thrown by a handler that does exist.
    set_zorrtcrypto_error_handler([](const char*) -> int { throw boost::bad_function_call(); });
    EXPECT_NO_THROW(provokeMessage());
    set_zorrtcrypto_error_handler(boost::function1<int, const char*>());
}

TEST(ErrorHandler, HandlerMayInstallAnotherOne)
{
    CapturedMessages later;
    std::string seen;
    set_zorrtcrypto_error_handler([&seen](const char* text) {
        seen = text;
        // Removes the handler while it is running; the text was stored before that.
        set_zorrtcrypto_error_handler(boost::function1<int, const char*>());
        return 0;
    });
    provokeMessage();
    provokeMessage();
    EXPECT_EQ(seen, "zorrtcrypto: cannot make a context: no key was given\n");
}

TEST(ErrorHandler, StatefulHandlerKeepsItsState)
{
    struct Counter {
        std::shared_ptr<int> total = std::make_shared<int>(0);
        // Copied along with the handler, while total is shared by all copies. If every message
        // went to a fresh copy, own would restart at 0 and total would end at 1, not 3.
        int own = 0;
        int operator()(const char*)
        {
            *total = ++own;
            return 0;
        }
    };
    Counter counter;
    std::shared_ptr<int> total = counter.total;
    set_zorrtcrypto_error_handler(counter);
    provokeMessage();
    provokeMessage();
    provokeMessage();
    set_zorrtcrypto_error_handler(boost::function1<int, const char*>());
    EXPECT_EQ(*total, 3);
}

TEST(OutputHandler, IsAcceptedAndNeverGivenErrors)
{
    // Captures the output channel alone, so an error sent there by mistake would show up.
    CapturedMessages output(&set_zorrtcrypto_output_handler);
    provokeMessage();
    EXPECT_EQ(output.all(), "");
}

}  // namespace
