// The tool's Ctrl+C cleanup, driven through the console's handler routine itself: the tests run
// without a console under wine, so no real Ctrl+C reaches the tool there. A child process of
// this test holds the temporaries of an operation in progress when the event arrives.
#include "files.h"
#include "interrupt_cleanup.h"
#include "platform/console_events_windows.h"
#include "temporary_file.h"

#include <unique_handle_windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a console program ended by Ctrl+C reports, as the Windows part of the documentation says.
constexpr DWORD kInterruptedStatus = 0xC000013A;
constexpr DWORD kSetupFailed = 2;
constexpr DWORD kNotInterrupted = 3;
const wchar_t kChildVariable[] = L"ZORRT_TEST_CONSOLE_EVENT";

// The child: the temporaries of an operation, one beside its output and one in the private
// folder, then the console's event on a thread of its own, as the console sends it.
int runChild(DWORD event, const std::string& folder)
{
    const zorrt_tool::InterruptCleanup cleanup;
    zorrt_tool::TemporaryFile beside(folder + "\\out.bin.", ".part");
    zorrt_tool::TemporaryFile inside(zorrt_tool::temporaryFolder() + "\\copy-", "");
    if (!beside.isOpen() || !inside.isOpen() || !beside.write("x", 1) || !inside.write("y", 1))
        return kSetupFailed;
    std::thread console([event] { zorrt_tool::platform::onConsoleEvent(event); });
    console.join();
    return kNotInterrupted;  // the event was not handled: the tool runs on and cleans up itself
}

// Runs this program as the child for event in folder; its status, or -1 when it did not end.
long long childStatus(DWORD event, const fs::path& folder)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring value = std::to_wstring(event) + L"|" + folder.wstring();
    ::SetEnvironmentVariableW(kChildVariable, value.c_str());
    ::SetEnvironmentVariableW(L"TMPDIR", (folder / "tmp").wstring().c_str());
    std::wstring command = L"\"" + std::wstring(self) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    const BOOL started = ::CreateProcessW(self, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                          nullptr, &startup, &child);
    ::SetEnvironmentVariableW(kChildVariable, nullptr);
    ::SetEnvironmentVariableW(L"TMPDIR", nullptr);
    if (!started)
        return -1;
    const zorcommon::UniqueHandle process(child.hProcess);
    const zorcommon::UniqueHandle thread(child.hThread);
    if (::WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 1);
        return -1;
    }
    DWORD code = 0;
    return ::GetExitCodeProcess(process.get(), &code) ? code : -1;
}

struct EventCase {
    const char* label;
    DWORD event;
    DWORD status;
};

}  // namespace

// Every interrupt removes the operation's temporaries, then ends the tool with the status of an
// interrupted console program; another event is left to the system, and the tool's own end
// removes them. The private folder may stay, emptied, while a thread holds a deleted file in it
// open (wine keeps the name of such a file until its handle closes): the next run removes it.
TEST(ConsoleEvents, AnInterruptRemovesEveryTemporaryAndEndsWithItsStatus)
{
    const EventCase cases[] = {
        {"Ctrl+C", CTRL_C_EVENT, kInterruptedStatus},
        {"Ctrl+Break", CTRL_BREAK_EVENT, kInterruptedStatus},
        {"the console closing", CTRL_CLOSE_EVENT, kInterruptedStatus},
        {"the system shutting down", CTRL_SHUTDOWN_EVENT, kInterruptedStatus},
        {"the user logging off", CTRL_LOGOFF_EVENT, kNotInterrupted},
    };
    const fs::path folder = fs::temp_directory_path() /
                            ("zorrt-console-events-" + std::to_string(::GetCurrentProcessId()));
    fs::create_directories(folder / "tmp");
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(childStatus(c.event, folder), static_cast<long long>(c.status));
        const std::vector<std::string> left = testing_support::listTree(folder);
        EXPECT_LE(left.size(), 2u);
        for (const std::string& name : left)
            EXPECT_TRUE(name == "tmp/" || (name.rfind("tmp/zorrt-", 0) == 0 && name.back() == '/'))
                << name;
    }
    // The last run ended by itself, after removing what the interrupted ones left.
    EXPECT_EQ(testing_support::listTree(folder), std::vector<std::string>{"tmp/"});
    fs::remove_all(folder);
}

int main(int argc, char** argv)
{
    if (const char* child = std::getenv("ZORRT_TEST_CONSOLE_EVENT")) {
        const std::string value = child;
        const std::size_t bar = value.find('|');
        return runChild(static_cast<DWORD>(std::stoul(value.substr(0, bar))),
                        value.substr(bar + 1));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
