// The opened source of one read: a directory or a binary input stream, and its reader.
#ifndef ZORRT_OPERATIONS_FILE_SOURCE_H
#define ZORRT_OPERATIONS_FILE_SOURCE_H

#include "content/file_reader.h"
#include "operations/transform_rule.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zorrt {

// Add rules first, then open, then (only after open succeeded) selectReader. The path is
// borrowed and must outlive the source's use of it.
class FileSource {
public:
    FileSource() = default;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    ~FileSource();

    // True for a directory or a file opened for reading. A path that exists but cannot be
    // read (no permission, or neither file nor directory) writes a line to standard error.
    bool open(const char* path);
    // Releases the stream and the reader; the rules and the path stay.
    void close();
    // Appends a rule; the source owns it and its transform from now on.
    void addRule(const std::vector<std::string>* extensions, ZorTransform* transform);
    // The reader that fits the source, owned by the source; null without a usable source.
    ZorFileReader* selectReader();

    const char* path = nullptr;
    std::unique_ptr<ZorFileReader> reader;
    std::unique_ptr<std::ifstream> stream;
    std::unique_ptr<TransformRule> rules;
    bool isDirectory = false;

private:
    bool openFailed();
};

}  // namespace zorrt

#endif  // ZORRT_OPERATIONS_FILE_SOURCE_H
