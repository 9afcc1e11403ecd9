// Reads a file through an installed zorrt and prints it.
#include <zorrt.h>
#include <zorrtcrypto.h>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // Exit status 2 means a wrong number of arguments, 1 a failed read.
    if (argc != 2) return 2;
    set_zorrt_error_handler([](const char* text) { return std::fputs(text, stderr) < 0 ? -1 : 0; });
    // The deleter destroys the context on both returns below.
    const std::unique_ptr<ZorContext, void (*)(ZorContext*)> context(
        zorrtcryptoContextWithoutKey(), zorrtcryptoDestroyContext);
    // Declared after the context, so it is destroyed first.
    ZorByteArray contents;
    if (!zorrtReadQolFile(argv[1], *context, contents, 0)) return 1;
    std::fwrite(contents.getData(), 1, contents.getSize(), stdout);
    return 0;
}
