#include "tool_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tool_test {
namespace {

bool isInherited(const std::string& entry)
{
    for (const char* dropped : {"LANG=", "LANGUAGE=", "LC_", "ZORRT_KEY_FILE=", "TMPDIR="})
        if (entry.compare(0, std::char_traits<char>::length(dropped), dropped) == 0) return false;
    return true;
}

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& extra,
                                          const std::filesystem::path& temporaryFolder)
{
    std::map<std::string, std::string> chosen{{"LC_ALL", "C"},
                                              {"TMPDIR", temporaryFolder.string()}};
    for (const auto& [name, value] : extra) chosen[name] = value;
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (isInherited(*entry)) result.emplace_back(*entry);
    for (const auto& [name, value] : chosen) result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Spawn bookkeeping whose release must not depend on how the test leaves.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

ToolResult spawnIn(const std::filesystem::path& folder, std::vector<std::string> argv,
                   const std::string& stdinFile, std::vector<std::string> environment)
{
    const auto outPath = folder / ".captured-stdout";
    const auto errPath = folder / ".captured-stderr";
    FileActions actions;
    const std::string input = stdinFile.empty() ? "/dev/null" : (folder / stdinFile).string();
    posix_spawn_file_actions_addopen(actions.get(), 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), 1, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(actions.get(), 2, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());

    std::vector<char*> argPointers = pointersTo(argv);
    std::vector<char*> envPointers = pointersTo(environment);
    pid_t child = 0;
    if (posix_spawn(&child, argPointers[0], actions.get(), nullptr, argPointers.data(),
                    envPointers.data()) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("cannot wait for " + argv[0]);
    ToolResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

}  // namespace

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

ToolTest::ToolTest()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tool_test.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    folder_ = pattern;
    std::filesystem::create_directory(folder_ / ".tmp");
}

ToolTest::~ToolTest() { std::filesystem::remove_all(folder_); }

ToolResult ToolTest::run(const std::vector<std::string>& args, const std::string& stdinFile,
                         const std::map<std::string, std::string>& environment) const
{
    std::vector<std::string> argv{ZORRT_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawnIn(folder_, argv, stdinFile, childEnvironment(environment, folder_ / ".tmp"));
}

ToolResult ToolTest::runProgram(const std::string& program,
                                const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawnIn(folder_, argv, "", childEnvironment({}, folder_ / ".tmp"));
}

void ToolTest::encodeFile(const std::string& name, const std::string& clear)
{
    writeFile(path(name + ".clear"), clear);
    if (!std::filesystem::exists(path("key"))) {
        ASSERT_EQ(run({"keygen", "key"}).status, 0);
    }
    const ToolResult encoded = run({"encode", name + ".clear", "-o", name, "--key-file", "key"});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    std::filesystem::remove(path(name + ".clear"));
}

std::vector<std::string> ToolTest::tree(const std::string& dir) const
{
    std::vector<std::string> names;
    const auto root = folder_ / dir;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        names.push_back(entry.path().lexically_relative(root).string() +
                        (entry.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ToolTest::leftoverTemporaryFiles() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / ".tmp"))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace tool_test
