#include "child_process.h"

#include <unique_handle_windows.h>
#include <wide_names_windows.h>

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace tool_test {
namespace {

using namespace std::chrono_literals;

const char kCapturedOut[] = ".captured-stdout";
const char kCapturedErr[] = ".captured-stderr";
// Far beyond any test's work, and within CTest's limit: a tool that hangs fails its test, and
// is ended, before CTest ends the test program and leaves the tool behind.
constexpr DWORD kLongestRunMilliseconds = 4 * 60 * 1000;

// Removes a file of the child's standard streams. A process started beside the tool (wine's
// console host) may hold the handles it inherited a moment after the tool has ended, and until
// the last handle closes, a removed file keeps its name (or cannot be removed at all): the
// capture must be gone from the folder the test looks at.
void removeCapture(const std::filesystem::path& path)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        std::error_code error;
        std::filesystem::remove(path, error);
        if (!std::filesystem::exists(path, error) && !error)
            return;
        std::this_thread::sleep_for(10ms);
    }
    throw std::runtime_error("the capture " + path.string() + " stays open after the child ended");
}

struct EnvironmentStringsFreer {
    void operator()(wchar_t* block) const noexcept { FreeEnvironmentStringsW(block); }
};

SECURITY_ATTRIBUTES inheritable()
{
    return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

HANDLE openInherited(const std::wstring& name, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES attributes = inheritable();
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &attributes, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One argument as CommandLineToArgvW and the C library read it back: quoted, with the
// backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

// The program's path is the system's narrow form (programPath); the arguments are UTF-8, as
// the tests write them, so that a name outside the ANSI code page reaches the child whole.
std::wstring commandLine(const std::vector<std::string>& argv)
{
    std::wstring line = quoted(zorcommon::toWideReplacing(argv.at(0), CP_ACP));
    for (std::size_t i = 1; i < argv.size(); ++i)
        line += L" " + quoted(zorcommon::toWideReplacing(argv[i], CP_UTF8));
    return line;
}

std::wstring environmentBlock(const std::vector<std::string>& environment)
{
    std::wstring block;
    for (const std::string& entry : environment)
        block += zorcommon::toWideReplacing(entry, CP_ACP) + L'\0';
    return block + L'\0';
}

// Starts the launch's program with startup's streams, handing it the inheritable handles when
// inheritHandles is set; the child's process handle.
zorcommon::UniqueHandle startChild(const Launch& launch, STARTUPINFOW& startup, bool inheritHandles)
{
    std::wstring line = commandLine(launch.argv);
    std::wstring environment = environmentBlock(launch.environment);
    const std::wstring folder = launch.folder.wstring();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(zorcommon::toWideReplacing(launch.argv[0], CP_ACP).c_str(), line.data(),
                        nullptr, nullptr, inheritHandles, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), folder.c_str(), &startup, &started))
        throw std::runtime_error("cannot start " + launch.argv[0] + ": error " +
                                 std::to_string(GetLastError()));
    const zorcommon::UniqueHandle thread(started.hThread);
    return zorcommon::UniqueHandle(started.hProcess);
}

BOOL WINAPI stayOnInterrupt(DWORD event) { return event == CTRL_C_EVENT; }

}  // namespace

struct ChildProcess::State {
    std::filesystem::path folder;
    zorcommon::UniqueHandle process;
    zorcommon::UniqueHandle input;
};

ChildProcess::ChildProcess(const Launch& launch) : state_(std::make_unique<State>())
{
    state_->folder = launch.folder;
    zorcommon::UniqueHandle childInput;
    if (launch.pipedInput) {
        SECURITY_ATTRIBUTES attributes = inheritable();
        if (!CreatePipe(childInput.receive(), state_->input.receive(), &attributes, 0))
            throw std::runtime_error("no pipe");
        // The child must not hold the writing end, or it would never see the input end.
        SetHandleInformation(state_->input.get(), HANDLE_FLAG_INHERIT, 0);
    } else {
        const std::wstring name =
            launch.stdinFile.empty() ? L"NUL" : (launch.folder / launch.stdinFile).wstring();
        childInput.reset(openInherited(name, GENERIC_READ, OPEN_EXISTING));
    }
    const zorcommon::UniqueHandle output(
        openInherited((launch.folder / kCapturedOut).wstring(), GENERIC_WRITE, CREATE_ALWAYS));
    const zorcommon::UniqueHandle errors(
        openInherited((launch.folder / kCapturedErr).wstring(), GENERIC_WRITE, CREATE_ALWAYS));
    if (!childInput.valid() || !output.valid() || !errors.valid())
        throw std::runtime_error("cannot open the standard streams of " + launch.argv[0]);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput.get();
    startup.hStdOutput = output.get();
    startup.hStdError = errors.get();
    state_->process = startChild(launch, startup, true);
}

ChildProcess::~ChildProcess()
{
    closeInput();
    if (state_->process.valid()) {
        TerminateProcess(state_->process.get(), 1);
        WaitForSingleObject(state_->process.get(), INFINITE);
    }
}

bool ChildProcess::feed(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        if (!WriteFile(state_->input.get(), bytes.data() + done,
                       static_cast<DWORD>(bytes.size() - done), &put, nullptr) ||
            put == 0)
            return false;
        done += put;
    }
    return true;
}

void ChildProcess::closeInput() { state_->input.reset(); }

void ChildProcess::signal(int number)
{
    throw std::logic_error("no signal " + std::to_string(number) + " can be sent on Windows");
}

bool ChildProcess::interrupt()
{
    // Ctrl+C goes to every process of the console, the tests' own included, which stays.
    static const bool keptRunning = SetConsoleCtrlHandler(&stayOnInterrupt, TRUE) != FALSE;
    return keptRunning && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != FALSE;
}

bool ChildProcess::hasEnded()
{
    return WaitForSingleObject(state_->process.get(), 0) == WAIT_OBJECT_0;
}

ToolResult ChildProcess::wait()
{
    closeInput();
    const bool ended =
        WaitForSingleObject(state_->process.get(), kLongestRunMilliseconds) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(state_->process.get(), 1);
    DWORD code = 0;
    GetExitCodeProcess(state_->process.get(), &code);
    state_->process.reset();
    ToolResult result;
    result.status = static_cast<int>(code);
    result.out = readFile(state_->folder / kCapturedOut);
    result.err = readFile(state_->folder / kCapturedErr);
    removeCapture(state_->folder / kCapturedOut);
    removeCapture(state_->folder / kCapturedErr);
    if (!ended)
        throw std::runtime_error("the child was still running after four minutes");
    return result;
}

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> result;
    const std::unique_ptr<wchar_t, EnvironmentStringsFreer> block(GetEnvironmentStringsW());
    if (block == nullptr)
        return result;
    for (const wchar_t* entry = block.get(); *entry != L'\0'; entry += wcslen(entry) + 1)
        result.push_back(zorcommon::fromWideReplacing(entry, CP_ACP));
    return result;
}

// Every program of the build lies in one folder, beside the test program; the build's own
// path for it may be one the system cannot open (a cross build's host path).
std::string programPath(const std::string& built)
{
    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4)
        return built;
    const std::filesystem::path beside =
        std::filesystem::path(std::wstring(self, length))
            .replace_filename(std::filesystem::path(built).filename());
    return zorcommon::fromWideReplacing(beside.wstring(), CP_ACP);
}

unsigned long testProcessId() { return GetCurrentProcessId(); }

bool signalsReachTheTool() { return false; }

std::string throughTextMode(const std::string& text)
{
    std::string result;
    for (const char c : text)
        result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
}

bool textFollowsTheLocale() { return false; }

bool posixShellAvailable() { return false; }

bool terminalsAvailable() { return false; }

namespace {

// The rows of the console from the top down to its cursor.
std::string shownOn(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO information{};
    GetConsoleScreenBufferInfo(console, &information);
    std::string screen;
    std::wstring row(static_cast<std::size_t>(information.dwSize.X), L' ');
    for (SHORT y = 0; y <= information.dwCursorPosition.Y; ++y) {
        DWORD got = 0;
        ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()),
                                    COORD{0, y}, &got);
        std::wstring text(row.data(), got);
        text.erase(text.find_last_not_of(L' ') + 1);
        screen += zorcommon::fromWideReplacing(text, CP_UTF8) + "\n";
    }
    return screen;
}

}  // namespace

bool runOnConsole(const Launch& launch, std::string& screen, std::vector<std::string>* seen)
{
    const zorcommon::UniqueHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                      OPEN_EXISTING, 0, nullptr));
    CONSOLE_SCREEN_BUFFER_INFO information{};
    if (!console.valid() || !GetConsoleScreenBufferInfo(console.get(), &information))
        return false;
    // A clean screen, so that what it shows afterwards is the tool's alone.
    DWORD written = 0;
    FillConsoleOutputCharacterW(
        console.get(), L' ',
        static_cast<DWORD>(information.dwSize.X) * static_cast<DWORD>(information.dwSize.Y),
        COORD{0, 0}, &written);
    SetConsoleCursorPosition(console.get(), COORD{0, 0});

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const zorcommon::UniqueHandle process = startChild(launch, startup, false);
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestRunMilliseconds);
    while (WaitForSingleObject(process.get(), 20) == WAIT_TIMEOUT &&
           std::chrono::steady_clock::now() < end) {
        if (seen == nullptr)
            continue;
        std::string now = shownOn(console.get());
        if (seen->empty() || seen->back() != now)
            seen->push_back(std::move(now));
    }
    screen = shownOn(console.get());
    return true;
}

ToolResult runOnPseudoTerminal(const Launch&, const std::string&, std::chrono::milliseconds, int)
{
    throw std::logic_error("no pseudo-terminal on Windows");
}

}  // namespace tool_test
