#include "scratch_folder.h"

#include "check.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace zorfuzz {
namespace {

fs::path temporaryRoot()
{
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr && *tmpdir != '\0' ? fs::path(tmpdir) : fs::path("/tmp");
}

// An archive may leave folders without write or search permission; removal needs both.
void makeRemovable(const fs::path& root)
{
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::recursive_directory_iterator it(root, ignored), end; !ignored && it != end;
         it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
}

}  // namespace

ScratchFolder::ScratchFolder(const fs::path& parent)
{
    std::string pattern = ((parent.empty() ? temporaryRoot() : parent) / "zorfuzz-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    require(::mkdtemp(buffer.data()) != nullptr, "cannot make a scratch folder");
    path_ = buffer.data();
}

ScratchFolder::~ScratchFolder()
{
    std::error_code error;
    if (fs::remove_all(path_, error) == static_cast<std::uintmax_t>(-1) || error) {
        makeRemovable(path_);
        fs::remove_all(path_, error);
    }
}

void writeBytes(const fs::path& path, const unsigned char* data, std::size_t size)
{
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wb"));
    require(file != nullptr, "cannot write a scratch file");
    require(size == 0 || std::fwrite(data, 1, size, file.get()) == size,
            "cannot write a scratch file");
    require(std::fclose(file.release()) == 0, "cannot write a scratch file");
}

}  // namespace zorfuzz
