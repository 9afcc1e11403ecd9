#include "operations/file_source.h"

#include "content/directory_reader.h"
#include "content/file_reader_with_transform.h"
#include "content/file_reader_without_transform.h"
#include "operations/platform.h"

#include <printable_name.h>

#include <iostream>
#include <string>

namespace zorrt {
namespace {

// The line on the process's standard error when an existing path cannot be opened: one write,
// so that lines from several threads do not interleave. No handler stands between this line
// and a terminal, so the name is escaped here.
void reportUnopenable(const char* path)
{
    const std::string line =
        std::string("\nCOULD NOT OPEN FILE: ") + zorcommon::printableName(path) + "!\n";
    std::cerr << line << std::flush;
}

}  // namespace

FileSource::~FileSource()
{
    close();
    rules.reset();
}

bool FileSource::open(const char* newPath)
{
    close();
    path = newPath;
    switch (platform::pathKind(path)) {
    case platform::PathKind::missing: return false;
    case platform::PathKind::directory: isDirectory = true; return true;
    case platform::PathKind::other:
        // A FIFO would block until a writer comes and a device has no size: not readable here.
        stream = std::make_unique<std::ifstream>();
        return openFailed();
    case platform::PathKind::regularFile: break;
    }
    stream = platform::openBinaryInput(path);
    return stream->is_open() || openFailed();
}

bool FileSource::openFailed()
{
    reportUnopenable(path);
    return false;
}

void FileSource::close()
{
    // The stream goes before the reader that borrows it; readers never touch it when destroyed.
    if (stream) {
        if (stream->is_open())
            stream->close();
        stream->clear();
        stream.reset();
    }
    reader.reset();
    isDirectory = false;
}

void FileSource::addRule(const std::vector<std::string>* extensions, ZorTransform* transform)
{
    std::unique_ptr<ZorTransform> owned(transform);
    auto rule = std::make_unique<TransformRule>(extensions, std::move(owned));
    std::unique_ptr<TransformRule>* end = &rules;
    while (*end)
        end = &(*end)->next;
    *end = std::move(rule);
}

ZorFileReader* FileSource::selectReader()
{
    reader.reset();
    if (isDirectory) {
        reader = std::make_unique<ZorDirectoryReader>();
    } else if (stream && stream->is_open() && stream->good()) {
        ZorTransform* const transform = rules ? rules->findTransform(path) : nullptr;
        if (transform != nullptr)
            reader = std::make_unique<ZorFileReaderWithTransform>(stream.get(), transform);
        else
            reader = std::make_unique<ZorFileReaderWithoutTransform>(stream.get());
    }
    return reader.get();
}

}  // namespace zorrt
