/*
 * Takes the caller's C strings through the checks an extraction, a test or a write-out needs
 * before any work starts, and turns the outcome into a result code. extractTo and extract both end
 * in run, which opens the archive, asks the format's read for its entries and hands them to an
 * Extraction. runBeside differs only in working out a destination first. Exceptions end here as a
 * message and the result 1.
 */
#include "archive_reader.h"

#include "archive_entries.h"
#include "archive_file.h"
#include "caller_paths.h"
#include "channels.h"
#include "extraction.h"
#include "name_charset.h"
#include "password.h"
#include "system_names.h"

#include <exception>

namespace zorarchiver {
namespace {

// A stem that would name the archive's own folder or its parent, or that Windows would
// silently cut to another name, cannot be the folder.
bool usableStem(const std::string& stem)
{
    // An empty stem is also how besideFolderFor says that the name has no extension to drop.
    if (stem.empty() || stem == "." || stem == "..")
        return false;
    // back() needs the test for an empty stem above.
    return !windowsNames() || (stem.back() != '.' && stem.back() != ' ');
}

void reportStopped(const std::string& archive, const std::string& why)
{
    channels().error(archive, why);
}

}  // namespace

ReadChoices readChoicesOf(const ZorArchOptions& options, const Password& password)
{
    ReadChoices choices;
    choices.nameCharset = options.nameCharset;
    choices.password = &password;
    return choices;
}

std::string besideFolderFor(const std::string& archivePath)
{
    std::string path = archivePath;
    // Without this "in/pack.zip/" would have an empty last component. The size test keeps a lone
    // "/" from becoming an empty path.
    while (path.size() > 1 && isPathSeparator(path.back()))
        path.pop_back();
    const std::string name = lastComponent(path);
    const std::string::size_type dot = name.find_last_of('.');
    // "pack" and ".zor" have no extension to drop: they give "pack.d" and ".zor.d".
    const std::string stem = dot == std::string::npos || dot == 0 ? "" : name.substr(0, dot);
    // "in/pack.zip" gives the stem "pack" and so "in/pack"; under Windows names "a..zip" gives
    // "a.", which is refused, and so "a..zip.d".
    const std::string folder = usableStem(stem) ? stem : name + ".d";
    // The archive's own folder as the caller wrote it ("in/", "/", "C:\\", "C:"), then the new one.
    return path.substr(0, path.size() - name.size()) + folder;
}

int ArchiveReader::extractTo(const char* archivePath, const char* destination)
{
    return run(archivePath, destination, ZorArchOptions());
}

int ArchiveReader::run(const char* archivePath, const char* destination,
                       const ZorArchOptions& choices)
{
    const std::string shown = archivePath != nullptr ? archivePath : "(no archive)";
    try {
        if (archivePath == nullptr || *archivePath == '\0') {
            reportStopped(shown, "no archive was given");
            return 1;
        }
        const bool writes = choices.mode == ZorArchOptions::Mode::Extract;
        if (writes && (destination == nullptr || *destination == '\0')) {
            reportStopped(shown, "no destination was given");
            return 1;
        }
        if (!knownNameCharset(choices.nameCharset)) {
            reportStopped(shown, unknownCharsetReason(choices.nameCharset));
            return 1;
        }
        // Made before the archive is opened, so that a failure to open is reported through it. A
        // test may come with a null destination, which the empty string replaces.
        Extraction extraction(archivePath, writes ? destination : "", options_, choices);
        ArchiveFile file;
        if (const ArchiveFailure failure = file.open(archivePath)) {
            extraction.fail(failure.describe());
            return 1;
        }
        // readChoicesOf keeps this object's address, so it must live as long as the entries do.
        // Those are a temporary of the next statement and last until extraction.run has returned.
        const Password password(choices.password);
        return extraction.run(*read(file, readChoicesOf(choices, password)), &password);
    } catch (const std::exception& e) {
        reportStopped(shown, std::string("extraction stopped: ") + e.what());
    } catch (...) {
        reportStopped(shown, "extraction stopped: unknown exception");
    }
    return 1;
}

int ArchiveReader::extract(const char* archivePath)
{
    return runBeside(archivePath, nullptr, ZorArchOptions());
}

int ArchiveReader::runBeside(const char* archivePath, const char* destination,
                             const ZorArchOptions& choices)
{
    // When the archive itself is missing this is false, and run words the error.
    const bool beside = choices.mode == ZorArchOptions::Mode::Extract && archivePath != nullptr &&
                        *archivePath != '\0' && (destination == nullptr || *destination == '\0');
    if (!beside)
        return run(archivePath, destination, choices);
    // besideFolderFor builds its strings outside run's own guard, so an exception from it has to
    // be caught here.
    try {
        return run(archivePath, besideFolderFor(archivePath).c_str(), choices);
    } catch (...) {
        reportStopped(archivePath, "extraction stopped: out of memory");
        return 1;
    }
}

}  // namespace zorarchiver
