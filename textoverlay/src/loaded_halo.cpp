// The one-pass halo of a loaded font's composed line parts, which both drawing paths draw.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "loaded_fonts.h"

namespace textoverlay_detail {
namespace {

// A loaded font's halo image, and the share of each of its pixels the part leaves clear and of
// each three across, grown to the largest part drawn with a halo so far.
std::vector<unsigned char> loadedHaloImage;
std::vector<float> partClear;
std::vector<float> threeClear;

}  // namespace

// The halo of a composed part of a loaded font's line at scale 1: an image one pixel wider each
// way whose every pixel combines the coverage of its eight neighbours in the part (not its
// own, which the glyph drawn next covers), as eight blends of the part moved one pixel each way
// in the same colour would: the share no neighbour covers is the product of their clear shares,
// the three above times the three below times the left and the right one. Tightly packed,
// bottom row first, like the part.
const unsigned char* loadedHaloOf(const ComposedLine& part, int stride) {
    const int width = part.width + 2;
    const int rows = part.rows + 2;
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
    if (loadedHaloImage.size() < size) {
        loadedHaloImage.resize(size);
        partClear.resize(size);
        threeClear.resize(size);
    }
    // The part's clear shares, 1 on the border around it.
    std::fill_n(partClear.begin(), size, 1.0f);
    for (int y = 0; y < part.rows; ++y) {
        const unsigned char* source = part.pixels + static_cast<std::ptrdiff_t>(y) * stride;
        float* target = &partClear[static_cast<std::size_t>((y + 1) * width + 1)];
        for (int x = 0; x < part.width; ++x) {
            target[x] = 1.0f - static_cast<float>(source[x]) / 255.0f;
        }
    }
    for (int y = 0; y < rows; ++y) {
        const float* clear = &partClear[static_cast<std::size_t>(y * width)];
        float* three = &threeClear[static_cast<std::size_t>(y * width)];
        for (int x = 0; x < width; ++x) {
            three[x] =
                (x > 0 ? clear[x - 1] : 1.0f) * clear[x] * (x + 1 < width ? clear[x + 1] : 1.0f);
        }
    }
    for (int y = 0; y < rows; ++y) {
        const float* clear = &partClear[static_cast<std::size_t>(y * width)];
        const float* below =
            y > 0 ? &threeClear[static_cast<std::size_t>((y - 1) * width)] : nullptr;
        const float* above =
            y + 1 < rows ? &threeClear[static_cast<std::size_t>((y + 1) * width)] : nullptr;
        unsigned char* target = &loadedHaloImage[static_cast<std::size_t>(y * width)];
        for (int x = 0; x < width; ++x) {
            const float uncovered =
                (below != nullptr ? below[x] : 1.0f) * (above != nullptr ? above[x] : 1.0f) *
                (x > 0 ? clear[x - 1] : 1.0f) * (x + 1 < width ? clear[x + 1] : 1.0f);
            target[x] = static_cast<unsigned char>(std::lround(255.0f * (1.0f - uncovered)));
        }
    }
    return loadedHaloImage.data();
}

}  // namespace textoverlay_detail
