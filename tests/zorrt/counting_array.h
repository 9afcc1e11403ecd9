// A caller's byte array that counts the resets made through its own virtual table.
#ifndef ZORRT_TESTS_COUNTING_ARRAY_H
#define ZORRT_TESTS_COUNTING_ARRAY_H

#include <zorrt.h>

#include <cstring>
#include <string>

class CountingArray : public ZorByteArray {
public:
    void reset() override
    {
        ++resets;
        ZorByteArray::reset();
    }

    void fill(const std::string& bytes)
    {
        std::memcpy(allocate(bytes.size()), bytes.data(), bytes.size());
        resets = 0;
    }

    std::string bytes() const
    {
        return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    }

    int resets = 0;
};

#endif
