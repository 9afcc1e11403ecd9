/*
 * Stands in for the archive library: getZipReader hands out readers that unpack nothing but note
 * each extraction, with the archive's path and bytes, in one shared record. Behaviour, record and
 * error handler are function-local statics, so a test sets the behaviour before the call it
 * examines and reads the record afterwards. The two handler setters also log themselves in the
 * call log shared with the other fakes.
 */
#include "fake_archiver.h"

#include "call_log.h"

#include <zorarchiver.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fakes {

ArchiverBehaviour& archiverBehaviour()
{
    static ArchiverBehaviour behaviour;
    return behaviour;
}

ArchiverRecord& archiverRecord()
{
    static ArchiverRecord record;
    return record;
}

boost::function1<int, const char*>& archiverErrorHandler()
{
    static boost::function1<int, const char*> handler;
    return handler;
}

// Restores behaviour and record only; an error handler that was already given stays in place.
void resetArchiver()
{
    archiverBehaviour() = ArchiverBehaviour();
    archiverRecord() = ArchiverRecord();
}

namespace {

bool exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

class FakeReader final : public ZorArchReader {
public:
    FakeReader() { ++archiverRecord().made; }
    ~FakeReader() override
    {
        // The path is empty until an extraction is called, so a reader destroyed unused records
        // false.
        ++archiverRecord().destroyed;
        archiverRecord().archiveExistedAtDestruction = !archive.empty() && exists(archive);
    }

    const char* formatName() const override { return "fake"; }

    int extractTo(const char* path, const char* destination) override
    {
        // Goes first because it sets the archive path that the next line logs.
        record(path);
        archiverRecord().calls.push_back("extractTo " + archive + " " + destination);
        printOnThreads();
        return archiverBehaviour().result;
    }

    int extract(const char* path) override
    {
        record(path);
        archiverRecord().calls.push_back("extract " + archive);
        return archiverBehaviour().result;
    }

private:
    static void printOnThreads()
    {
        // Workers refer to these local copies, which outlive them because every thread is joined
        // before the function returns.
        const ArchiverBehaviour behaviour = archiverBehaviour();
        const boost::function1<int, const char*> handler = archiverErrorHandler();
        std::vector<std::thread> workers;
        for (int t = 0; t < behaviour.printingThreads; ++t)
            workers.emplace_back([&handler, &behaviour, t] {
                for (int m = 0; m < behaviour.textsPerThread; ++m) {
                    const std::string text =
                        "worker " + std::to_string(t) + " text " + std::to_string(m) + "\n";
                    if (!handler.empty())
                        handler(text.c_str());
                }
            });
        for (std::thread& worker : workers)
            worker.join();
    }

    void record(const char* path)
    {
        archive = path;
        std::ifstream in(path, std::ios::binary);
        // Read before onExtract runs, so a hook that changes or deletes the archive cannot alter
        // the recorded bytes.
        archiverRecord().archiveBytes.assign(std::istreambuf_iterator<char>(in), {});
        if (archiverBehaviour().onExtract)
            archiverBehaviour().onExtract(archive);
    }

    std::string archive;
};

}  // namespace
}  // namespace fakes

ZorArchReader* getZipReader()
{
    if (fakes::archiverBehaviour().noReader)
        return nullptr;
    return new fakes::FakeReader();
}

void set_zorarchiver_error_handler(const boost::function1<int, const char*>& handler)
{
    fakes::callLog().push_back("archiver error");
    fakes::archiverErrorHandler() = handler;
}

void set_zorarchiver_output_handler(const boost::function1<int, const char*>&)
{
    fakes::callLog().push_back("archiver output");
}
