/*
 * Checks when message tables are registered and removed, reading the calls from the fakes' shared
 * log; the first test needs a process that has not printed a message yet.
 */
#include "diagnostics/channels.h"
#include "diagnostics/message_printer.h"
#include "fakes/call_log.h"
#include "support.h"

#include <gtest/gtest.h>

TEST(Registration, FirstMessageRegistersPrimaryThenJapaneseOnce)
{
    testing_support::HandlerLog log;
    set_zorrt_error_handler(log.handler());
    fakes::callLog().clear();
    zorrt::messagePrinter.printMessage(zorrt::errorStream(), ZORRT_FILE_EMPTY, "a");
    zorrt::messagePrinter.printMessage(zorrt::errorStream(), ZORRT_FILE_OPEN_FAILED, "b");

    EXPECT_EQ(fakes::callLog(), (std::vector<std::string>{"primary 8", "language ja 8"}));
    EXPECT_EQ(log.texts, (std::vector<std::string>{"id 3a0002\n", "id 3a0001\n"}));
}

TEST(Registration, UnregisteringRemovesOnlyThePrimaryTable)
{
    // Drops the entries of earlier tests, so that the single remove stands alone.
    fakes::callLog().clear();
    EXPECT_EQ(zorrt::unregisterMessages(), 0);
    EXPECT_EQ(fakes::callLog(), std::vector<std::string>{"remove"});
}
