// Loads the real libzorrt and unloads it, as an application would.
#include "library_loader.h"

#include <libvq.h>
#include <zorrt.h>
#include <zorrtcrypto.h>

#include <gtest/gtest.h>

#include <cstdarg>

#include <string>
#include <vector>

namespace {

typedef void SetHandler(const boost::function1<int, const char*>&);
typedef bool PrintInfo(const char*);

std::vector<std::string> refused;
std::vector<std::string> offeredLater;

int format(int id, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, id);
    const int written = vq_vsprintm(vqGetMessageContext(), buffer, sizeof buffer, id, args);
    va_end(args);
    return written;
}

template <typename Function>
Function* symbol(const testing_support::LoadedLibrary& library, const char* name)
{
    return reinterpret_cast<Function*>(library.symbol(name));
}

}  // namespace

TEST(Unload, FailedMessageIsOfferedOnceMoreToTheHandlerInstalledThen)
{
    testing_support::LoadedLibrary library(ZORRT_LIBRARY_PATH);
    ASSERT_TRUE(library.loaded()) << library.error();
    auto* const setErrorHandler =
        symbol<SetHandler>(library, "_Z23set_zorrt_error_handlerRKN5boost9function1IiPKcEE");
    auto* const printInfo = symbol<PrintInfo>(library, "_Z21zorrtPrintQolFileInfoPKc");
    ASSERT_NE(setErrorHandler, nullptr);
    ASSERT_NE(printInfo, nullptr);

    vqSetLanguage("en");
    setErrorHandler([](const char* text) {
        refused.emplace_back(text);
        return -1;
    });
    printInfo("");
    setErrorHandler([](const char* text) {
        offeredLater.emplace_back(text);
        return 0;
    });
    printInfo(nullptr);  // lost: the channel has failed
    EXPECT_TRUE(offeredLater.empty());

    EXPECT_GT(format(0x3A0003, "x"), 0);  // registered by the first message
    ASSERT_TRUE(library.unload());
    EXPECT_FALSE(testing_support::LoadedLibrary::isLoaded(ZORRT_LIBRARY_PATH)) << "still loaded";
    EXPECT_EQ(refused, std::vector<std::string>{"Bad input filename: ''\n"});
    EXPECT_EQ(offeredLater, std::vector<std::string>{"Bad input filename: ''\n"});

    // libvq, loaded by this test too, outlives zorrt and no longer knows its messages.
    EXPECT_LT(format(0x3A0003, "x"), 1);
}

// The siblings were handed handlers whose code is zorrt's: when zorrt goes, they get the
// caller's own handlers back, so their messages still arrive and nothing calls into the void.
TEST(Unload, SiblingsKeepTheCallersHandlerWhenZorrtGoes)
{
    testing_support::LoadedLibrary library(ZORRT_LIBRARY_PATH);
    ASSERT_TRUE(library.loaded()) << library.error();
    auto* const setErrorHandler =
        symbol<SetHandler>(library, "_Z23set_zorrt_error_handlerRKN5boost9function1IiPKcEE");
    ASSERT_NE(setErrorHandler, nullptr);
    static std::vector<std::string> received;
    setErrorHandler([](const char* text) {
        received.emplace_back(text);
        return 0;
    });
    EXPECT_EQ(zorrtcryptoContextFromKey(nullptr), nullptr);
    ASSERT_TRUE(library.unload());
    EXPECT_FALSE(testing_support::LoadedLibrary::isLoaded(ZORRT_LIBRARY_PATH)) << "still loaded";
    EXPECT_EQ(zorrtcryptoContextFromKey(nullptr), nullptr);
    const std::string message = "zorrtcrypto: cannot make a context: no key was given\n";
    EXPECT_EQ(received, std::vector<std::string>(2, message));
    set_zorrtcrypto_error_handler(boost::function1<int, const char*>());
}
