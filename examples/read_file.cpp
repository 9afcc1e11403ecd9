// Prints a file's contents; files named *.m, *.p and *.auth are decoded with the key file.
// Build: c++ -std=c++17 read_file.cpp $(pkg-config --cflags --libs zorrt)
#include <zorrt.h>
#include <zorrtcrypto.h>

#include <cstdio>
#include <memory>

struct ContextDestroyer {
    void operator()(ZorContext* context) const { zorrtcryptoDestroyContext(context); }
};

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: read_file FILE [KEYFILE]\n", stderr);
        return 2;
    }
    // Every message of zorrt and its sibling libraries arrives here, one text at a time.
    set_zorrt_error_handler([](const char* text) { return std::fputs(text, stderr) < 0 ? -1 : 0; });

    std::unique_ptr<ZorContext, ContextDestroyer> context(
        argc == 3 ? zorrtcryptoContextFromKeyFile(argv[2]) : zorrtcryptoContextWithoutKey());
    if (!context)
        return 1;

    ZorByteArray contents;  // owns the bytes after a successful read
    if (!zorrtReadQolFile(argv[1], *context, contents, 0))
        return 1;
    std::fwrite(contents.getData(), 1, contents.getSize(), stdout);
    return 0;
}
