#include "output_file.h"

#include "platform/file_status.h"
#include "platform/file_writes.h"
#include "platform/links.h"
#include "shown_name.h"
#include "temporary_file.h"

namespace zorrt_tool {
namespace {

// A replaced file keeps its permissions; a new one gets what the umask allows, like a shell
// redirection.
unsigned permissionsFor(const std::string& path)
{
    unsigned permissions = 0;
    return platform::permissionsOf(path, permissions) ? permissions
                                                      : platform::permissionsForNewFile();
}

int ownDescriptorOf(const std::string& path)
{
    return path == "-" ? 1 : platform::ownDescriptorNamed(path);
}

std::string shownOutput(const std::string& path)
{
    return path == "-" ? "standard output" : quotedName(path);
}

bool writeToOwnStream(int descriptor, const std::string& path, const unsigned char* data,
                      std::size_t size, std::string& error)
{
    std::fflush(descriptor == 2 ? stderr : stdout);  // what the tool printed comes first
    if (const auto failure = platform::writeAll(descriptor, data, size)) {
        error = "cannot write " + shownOutput(path) + ": " + failure.text;
        return false;
    }
    return true;
}

std::string existsMessage(const std::string& path)
{
    return quotedName(path) + " exists; give --force to overwrite it";
}

// Where the bytes for path go: target, the file replaced (a link's target), of kind. False with
// error set when path cannot be written at all.
bool resolveTarget(const std::string& path, ExistingOutput existing, std::string& target,
                   platform::FileKind& kind, std::string& error)
{
    kind = platform::fileKind(path);
    if (existing == ExistingOutput::Keep && kind != platform::FileKind::Missing) {
        error = existsMessage(path);
        return false;
    }
    // A link stays: its target is what gets replaced, beside the target.
    target = path;
    if (kind == platform::FileKind::Link) {
        if (const auto failure = platform::resolveLinks(path, target)) {
            error = "cannot follow the link " + quotedName(path) + ": " + failure.text;
            return false;
        }
        kind = platform::fileKind(target);
    }
    if (kind == platform::FileKind::Directory) {
        error = "cannot write " + quotedName(path) + ": it is a folder";
        return false;
    }
    return true;
}

}  // namespace

bool writeOutputFile(const std::string& path, const unsigned char* data, std::size_t size,
                     ExistingOutput existing, std::string& error)
{
    const int own = ownDescriptorOf(path);
    if (own >= 0)
        return writeToOwnStream(own, path, data, size, error);
    std::string target;
    platform::FileKind kind;
    if (!resolveTarget(path, existing, target, kind, error))
        return false;
    // A FIFO or a device is written to, never replaced by a regular file.
    if (kind == platform::FileKind::Other) {
        zorcommon::SystemError failure;
        switch (platform::writeToExisting(target, data, size, failure)) {
        case platform::DirectWrite::Written: return true;
        case platform::DirectWrite::Failed:
            error = "cannot write " + quotedName(path) + ": " + failure.text;
            return false;
        case platform::DirectWrite::IsRegular:
            break;  // it was swapped for a regular file meanwhile: replace that whole
        }
    }
    StagedOutput output(target, existing);
    const bool done =
        output.state() == StagedOutput::State::Open && output.write(data, size) && output.commit();
    if (!done)
        error = output.error();
    return done;
}

StagedOutput::StagedOutput(const std::string& path, ExistingOutput existing) : existing_(existing)
{
    if (isOwnStream(path)) {
        target_ = path;
        state_ = State::Direct;
        return;
    }
    platform::FileKind kind;
    if (!resolveTarget(path, existing, target_, kind, error_))
        return;
    if (kind == platform::FileKind::Other) {
        state_ = State::Direct;
        return;
    }
    file_ = std::make_unique<TemporaryFile>(target_ + ".", "");
    if (!file_->isOpen()) {
        error_ = file_->error();
        return;
    }
    file_->writeBackAsItGoes();  // commit flushes it
    state_ = State::Open;
}

StagedOutput::~StagedOutput() = default;

bool StagedOutput::write(const void* data, std::size_t size)
{
    return state_ == State::Open && (file_->write(data, size) || fail(file_->error()));
}

bool StagedOutput::copyFrom(std::FILE* stream, const std::function<void(std::size_t bytes)>& copied)
{
    return state_ == State::Open && (file_->copyFrom(stream, copied) || fail(file_->error()));
}

bool StagedOutput::commit()
{
    if (state_ != State::Open)
        return false;
    if (file_->finish(permissionsFor(target_)) &&
        file_->putInPlace(target_, existing_ == ExistingOutput::Replace))
        return true;
    // Someone made the file between the check and the rename.
    return fail(file_->targetExisted() && existing_ == ExistingOutput::Keep ? existsMessage(target_)
                                                                            : file_->error());
}

bool StagedOutput::fail(const std::string& reason)
{
    state_ = State::Failed;
    error_ = reason;
    file_.reset();  // the temporary goes now, not when the owner does
    return false;
}

bool pathExists(const std::string& path)
{
    return platform::fileKind(path) != platform::FileKind::Missing;
}

bool isOwnStream(const std::string& path) { return ownDescriptorOf(path) >= 0; }

int ownStreamDescriptor(const std::string& path) { return ownDescriptorOf(path); }

}  // namespace zorrt_tool
