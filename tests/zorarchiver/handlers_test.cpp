// The two handler setters: copies kept, empty, refusing and throwing handlers harmless.
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace zortest;

namespace {

// Installs handlers through the two setters and provokes messages, mostly by extracting a file
// that is no zip, to check that a handler's behaviour never changes the result. Handlers outlast
// the test that sets them, and several capture its locals by reference, so each test ends by
// installing empty ones.
int failOnGarbage(const TempFolder& tmp)
{
    writeAll(tmp / "g.zip", "garbage garbage");
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    return reader->extractTo((tmp / "g.zip").string().c_str(), (tmp / "dest").string().c_str());
}

}  // namespace

TEST(ZorarchiverHandlers, TheHandlerIsCopied)
{
    TempFolder tmp;
    std::vector<std::string> seen;
    {
        boost::function1<int, const char*> handler = [&seen](const char* text) {
            seen.emplace_back(text);
            return 0;
        };
        set_zorarchiver_error_handler(handler);
    }  // the caller's object is gone; the library's copy remains
    EXPECT_NE(failOnGarbage(tmp), 0);
    set_zorarchiver_error_handler(boost::function1<int, const char*>());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].back(), '\n');
}

TEST(ZorarchiverHandlers, EmptyRefusingAndThrowingHandlersAreHarmless)
{
    TempFolder tmp;
    set_zorarchiver_error_handler(boost::function1<int, const char*>());
    set_zorarchiver_output_handler(boost::function1<int, const char*>());
    EXPECT_NE(failOnGarbage(tmp), 0);

    int calls = 0;
    set_zorarchiver_error_handler([&calls](const char*) { return ++calls, -1; });
    EXPECT_NE(failOnGarbage(tmp), 0);
    EXPECT_NE(failOnGarbage(tmp), 0);
    EXPECT_EQ(calls, 2);  // a refusal does not silence the next message

    // One handler throws a standard exception and the other a plain int, so catching only
    // std::exception would not be enough.
    set_zorarchiver_error_handler([](const char*) -> int { throw std::runtime_error("no"); });
    set_zorarchiver_output_handler([](const char*) -> int { throw 42; });
    EXPECT_NE(failOnGarbage(tmp), 0);
    writeZip(tmp / "ok.zip", {file("f", "f")});
    std::unique_ptr<ZorArchReader> reader(getZipReader());
    // The output handler throws during a good extraction, which must still return 0 and write its
    // file.
    EXPECT_EQ(reader->extractTo((tmp / "ok.zip").string().c_str(), (tmp / "out").string().c_str()),
              0);
    EXPECT_EQ(readAll(tmp / "out/f"), "f");
    set_zorarchiver_error_handler(boost::function1<int, const char*>());
    set_zorarchiver_output_handler(boost::function1<int, const char*>());
}

TEST(ZorarchiverHandlers, AHandlerMayInstallAnotherOne)
{
    TempFolder tmp;
    int second = 0;
    // The handler is replaced while it is running, so the call in progress must not depend on the
    // object being replaced. The first failure reaches the outer handler and only the second
    // reaches the new one, so the count is 1.
    set_zorarchiver_error_handler([&second](const char*) {
        set_zorarchiver_error_handler([&second](const char*) { return ++second, 0; });
        return 0;
    });
    EXPECT_NE(failOnGarbage(tmp), 0);
    EXPECT_NE(failOnGarbage(tmp), 0);
    EXPECT_EQ(second, 1);
    set_zorarchiver_error_handler(boost::function1<int, const char*>());
}
