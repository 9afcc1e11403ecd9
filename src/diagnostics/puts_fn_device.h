// The sink of a diagnostic channel: hands each buffered text to the channel's handler.
#ifndef ZORRT_DIAGNOSTICS_PUTS_FN_DEVICE_H
#define ZORRT_DIAGNOSTICS_PUTS_FN_DEVICE_H

#include <boost/function.hpp>
#include <boost/iostreams/categories.hpp>

#include <ios>
#include <string>

namespace kx {

template <typename Ch>
class basic_puts_fn_device {
public:
    typedef Ch char_type;
    typedef boost::iostreams::sink_tag category;
    typedef boost::function1<int, const Ch*> handler_type;

    explicit basic_puts_fn_device(const handler_type& h) : handler(h) {}

    // Delivers all n characters or throws: an empty handler throws boost::bad_function_call,
    // and a handler returning -1 makes the write fail so that the stream enters its failed state.
    // The handler held here runs, not a copy of it, so a handler that keeps state keeps it; one
    // that can be replaced while it runs keeps itself alive (zorrt installs such a handler).
    std::streamsize write(const Ch* s, std::streamsize n)
    {
        const std::basic_string<Ch> text(s, static_cast<std::size_t>(n));
        if (handler(text.c_str()) == -1)
            throw std::ios_base::failure("puts_fn_device: user-defined function returned EOF");
        return n;
    }

    handler_type handler;
};

}  // namespace kx

#endif  // ZORRT_DIAGNOSTICS_PUTS_FN_DEVICE_H
