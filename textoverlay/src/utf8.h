// Reading text as UTF-8, with the bytes that are not UTF-8 read as Latin-1.
#pragma once

#include <cstddef>

namespace textoverlay_detail {

// Whether a byte continues a UTF-8 sequence and lies between `low` and `high`.
constexpr bool continuesWithin(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// Reads the code that starts at text[i] and moves i past it. A well-formed UTF-8 sequence (no
// overlong forms, no surrogates, nothing above U+10FFFF) gives its code; any other byte is read
// alone as a Latin-1 code, so that text written in Latin-1 keeps drawing as it did.
constexpr char32_t nextCode(const char* text, std::size_t length, std::size_t& i) {
    const auto byte = [&](std::size_t k) {
        return i + k < length ? static_cast<unsigned char>(text[i + k]) : 0;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // The sequence's length and the bounds of its second byte, which rule out the overlong
    // forms, the surrogates and the codes past U+10FFFF.
    int size = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        code = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        code = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    bool wellFormed = size != 0 && continuesWithin(byte(1), low, high);
    for (int k = 2; wellFormed && k < size; ++k) {
        wellFormed = continuesWithin(byte(static_cast<std::size_t>(k)), 0x80, 0xBF);
    }
    if (!wellFormed) {
        ++i;
        return lead;
    }
    for (int k = 1; k < size; ++k) {
        code = code << 6 | (byte(static_cast<std::size_t>(k)) & 0x3Fu);
    }
    i += static_cast<std::size_t>(size);
    return code;
}

}  // namespace textoverlay_detail
