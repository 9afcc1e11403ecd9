// The value of one hexadecimal digit, for the readers of hexadecimal text in the libraries.
#ifndef ZOR_COMMON_HEX_DIGIT_H
#define ZOR_COMMON_HEX_DIGIT_H

namespace zorcommon {

// 0 to 15, or -1 when c is no hexadecimal digit (either case).
inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace zorcommon

#endif  // ZOR_COMMON_HEX_DIGIT_H
