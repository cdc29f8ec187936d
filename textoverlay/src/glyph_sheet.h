// Glyph pictures turned into glBitmap rows at compile time.
//
// A sheet is a raw string of bands. Each band is a caption line followed by one picture line
// per bitmap row, top row first. The caption holds each glyph's character at the column where
// its picture starts; pictures are 8 columns of `#` (set) and `.` (clear), one space apart, so
// a band shows up to eight glyphs side by side. Blank lines may separate bands.
//
// A sheet of codes above 127 (parseWideSheet) has captions in UTF-8, counted in characters; a
// caption slot holds the glyph's character or, for one that shows nothing, its code written
// U+XXXX.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "utf8.h"

namespace textoverlay_detail {

inline constexpr int GLYPH_CODE_COUNT = 128;
inline constexpr std::size_t PICTURE_WIDTH = 8;
inline constexpr std::size_t PICTURE_PITCH = PICTURE_WIDTH + 1;

// One glyph as glBitmap reads it: a byte per row, leftmost pixel in the top bit, bottom row
// first.
template <int Height>
using GlyphRows = std::array<unsigned char, Height>;

// Every glyph of a sheet, indexed by character code.
template <int Height>
struct ParsedSheet {
    std::array<GlyphRows<Height>, GLYPH_CODE_COUNT> glyphs{};
    std::array<bool, GLYPH_CODE_COUNT> pictured{};
    int faultyLine = 0;  // first malformed line of the sheet, counted from 1; 0 when sound
};

constexpr bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(' ') == std::string_view::npos;
}

// Reads the bits of a glyph's row from a line of pictures, the leftmost pixel the highest bit;
// false when the row holds anything but '#' and '.' or runs into the next picture.
constexpr bool readPictureRow(std::string_view line, std::size_t glyph, unsigned char& bits) {
    bits = 0;
    for (std::size_t column = 0; column < PICTURE_WIDTH; ++column) {
        const char pixel = line[glyph * PICTURE_PITCH + column];
        if (pixel != '#' && pixel != '.') {
            return false;
        }
        bits = static_cast<unsigned char>(bits << 1 | (pixel == '#' ? 1 : 0));
    }
    const std::size_t gap = glyph * PICTURE_PITCH + PICTURE_WIDTH;
    return gap >= line.size() || line[gap] == ' ';
}

// Reads a sheet; a malformed line (a caption slot that is not a new code below 128, a picture
// line of the wrong shape, a band cut short) is reported in `faultyLine`.
template <int Height>
constexpr ParsedSheet<Height> parseGlyphSheet(std::string_view sheet) {
    ParsedSheet<Height> parsed;
    std::string_view caption;
    std::size_t glyphCount = 0;
    int rowsRead = Height;  // no band open yet
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= sheet.size()) {
        std::size_t end = sheet.find('\n', start);
        if (end == std::string_view::npos) {
            end = sheet.size();
        }
        const std::string_view line = sheet.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        if (rowsRead == Height) {  // between bands: a blank line or the next caption
            if (isBlankLine(line)) {
                continue;
            }
            caption = line;
            glyphCount = (caption.size() + PICTURE_PITCH - 1) / PICTURE_PITCH;
            for (std::size_t column = 0; column < caption.size(); ++column) {
                const bool slot = column % PICTURE_PITCH == 0;
                const auto code = static_cast<unsigned char>(caption[column]);
                if (slot && (code <= ' ' || code >= GLYPH_CODE_COUNT || parsed.pictured[code])) {
                    parsed.faultyLine = lineNumber;
                    return parsed;
                }
                if (!slot && code != ' ') {
                    parsed.faultyLine = lineNumber;
                    return parsed;
                }
                if (slot) {
                    parsed.pictured[code] = true;
                }
            }
            rowsRead = 0;
            continue;
        }

        if (line.size() != glyphCount * PICTURE_PITCH - 1) {
            parsed.faultyLine = lineNumber;
            return parsed;
        }
        for (std::size_t glyph = 0; glyph < glyphCount; ++glyph) {
            const auto code = static_cast<unsigned char>(caption[glyph * PICTURE_PITCH]);
            unsigned char bits = 0;
            if (!readPictureRow(line, glyph, bits)) {
                parsed.faultyLine = lineNumber;
                return parsed;
            }
            parsed.glyphs[code][Height - 1 - rowsRead] = bits;
        }
        ++rowsRead;
    }
    if (rowsRead != Height) {
        parsed.faultyLine = lineNumber;
    }
    return parsed;
}

// Whether the sheet pictures exactly the codes for which `wanted` holds.
template <int Height, typename Predicate>
constexpr bool picturesExactly(const ParsedSheet<Height>& parsed, Predicate wanted) {
    for (int code = 0; code < GLYPH_CODE_COUNT; ++code) {
        if (parsed.pictured[code] != wanted(code)) {
            return false;
        }
    }
    return true;
}

// One glyph of a code above 127.
template <int Height>
struct WideGlyph {
    char32_t code = 0;
    GlyphRows<Height> rows{};
};

// The glyphs of a wide sheet, in the order the sheet gives them.
template <int Height, std::size_t Capacity>
struct ParsedWideSheet {
    std::array<WideGlyph<Height>, Capacity> glyphs{};
    std::size_t count = 0;
    int faultyLine = 0;  // first malformed line of the sheet, counted from 1; 0 when sound
};

constexpr int hexDigitValue(char digit) {
    return digit >= '0' && digit <= '9'   ? digit - '0'
           : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                          : -1;
}

// The code a caption slot names: its one character, or U+XXXX; 0 when it is neither.
constexpr char32_t slotCode(std::string_view slot) {
    if (slot.size() == 6 && slot[0] == 'U' && slot[1] == '+') {
        char32_t code = 0;
        for (std::size_t k = 2; k < 6; ++k) {
            const int digit = hexDigitValue(slot[k]);
            if (digit < 0) {
                return 0;
            }
            code = code * 16 + static_cast<char32_t>(digit);
        }
        return code;
    }
    std::size_t i = 0;
    const char32_t code = nextCode(slot.data(), slot.size(), i);
    return i == slot.size() && code >= GLYPH_CODE_COUNT ? code : 0;
}

// Reads a sheet of codes above 127; a malformed line (a caption slot that is not one character
// or U+XXXX above 127, a picture line of the wrong shape, a band cut short, more glyphs than
// Capacity) is reported in `faultyLine`.
template <int Height, std::size_t Capacity>
constexpr ParsedWideSheet<Height, Capacity> parseWideSheet(std::string_view sheet) {
    ParsedWideSheet<Height, Capacity> parsed;
    std::size_t bandStart = 0;  // the band's first glyph in `parsed.glyphs`
    std::size_t glyphCount = 0;
    int rowsRead = Height;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= sheet.size()) {
        std::size_t end = sheet.find('\n', start);
        if (end == std::string_view::npos) {
            end = sheet.size();
        }
        const std::string_view line = sheet.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        if (rowsRead == Height) {
            if (isBlankLine(line)) {
                continue;
            }
            // Slots are words of the caption, each starting at a multiple of the pitch,
            // counted in characters.
            bandStart = parsed.count;
            glyphCount = 0;
            std::size_t column = 0;
            std::size_t i = 0;
            while (i < line.size()) {
                if (line[i] == ' ') {
                    ++i;
                    ++column;
                    continue;
                }
                const std::size_t wordStart = i;
                std::size_t wordColumns = 0;
                while (i < line.size() && line[i] != ' ') {
                    nextCode(line.data(), line.size(), i);
                    ++wordColumns;
                }
                const char32_t code = slotCode(line.substr(wordStart, i - wordStart));
                if (code == 0 || column != glyphCount * PICTURE_PITCH || parsed.count == Capacity) {
                    parsed.faultyLine = lineNumber;
                    return parsed;
                }
                parsed.glyphs[parsed.count++].code = code;
                ++glyphCount;
                column += wordColumns;
            }
            rowsRead = 0;
            continue;
        }

        if (line.size() != glyphCount * PICTURE_PITCH - 1) {
            parsed.faultyLine = lineNumber;
            return parsed;
        }
        for (std::size_t glyph = 0; glyph < glyphCount; ++glyph) {
            unsigned char bits = 0;
            if (!readPictureRow(line, glyph, bits)) {
                parsed.faultyLine = lineNumber;
                return parsed;
            }
            parsed.glyphs[bandStart + glyph].rows[Height - 1 - rowsRead] = bits;
        }
        ++rowsRead;
    }
    if (rowsRead != Height) {
        parsed.faultyLine = lineNumber;
    }
    return parsed;
}

}  // namespace textoverlay_detail
