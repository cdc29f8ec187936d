// PNG files with stored deflate blocks: signature, IHDR, IDAT chunks, IEND.
#include "png_writer.h"

#include <cstdint>
#include <cstdio>

namespace {

std::uint32_t crcTable[256];

void fillCrcTable() {
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        crcTable[n] = c;
    }
}

std::uint32_t updateCrc(std::uint32_t crc, const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        crc = crcTable[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    }
    return crc;
}

// Stores the value's four bytes most significant first, the order PNG uses for lengths, sizes,
// CRCs and the Adler-32 checksum.
void putBigEndian(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

// A chunk is written in pieces so the picture never needs a second copy in memory.
struct ChunkWriter {
    std::FILE* file;
    std::uint32_t crc = 0xffffffffu;
    bool ok = true;

    void begin(const char* type, std::uint32_t length) {
        unsigned char header[8];
        putBigEndian(header, length);
        for (int i = 0; i < 4; ++i) {
            header[4 + i] = static_cast<unsigned char>(type[i]);
        }
        ok = ok && std::fwrite(header, 1, 8, file) == 8;
        // The CRC covers the chunk type and its data but not the length, and starts again from all
        // ones for each chunk.
        crc = updateCrc(0xffffffffu, header + 4, 4);
    }
    void put(const unsigned char* data, std::size_t size) {
        ok = ok && std::fwrite(data, 1, size, file) == size;
        crc = updateCrc(crc, data, size);
    }
    void end() {
        unsigned char trailer[4];
        // Inverting the running register gives the final CRC-32.
        putBigEndian(trailer, crc ^ 0xffffffffu);
        ok = ok && std::fwrite(trailer, 1, 4, file) == 4;
    }
};

}  // namespace

bool writePng(const char* path, const unsigned char* rgbRows, int width, int height) {
    fillCrcTable();
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    ChunkWriter chunk{file};
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The signature comes before any chunk; later writes only keep ok true while each one fully
    // succeeds.
    chunk.ok = std::fwrite(signature, 1, 8, file) == 8;

    unsigned char header[13] = {};
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;  // bits per channel
    header[9] = 2;  // RGB
    chunk.begin("IHDR", 13);
    chunk.put(header, 13);
    chunk.end();

    // The zlib stream: one stored block per row, each row led by filter byte 0.
    const std::uint32_t rowSize = static_cast<std::uint32_t>(width) * 3 + 1;
    // Two zlib header bytes, then for each row a 5-byte stored-block header and rowSize bytes,
    // then the 4-byte Adler-32. For example, width 2 and height 3 give rowSize 7 and 2 + 3 * 12 +
    // 4 = 42.
    const std::uint32_t streamSize = 2 + static_cast<std::uint32_t>(height) * (5 + rowSize) + 4;
    chunk.begin("IDAT", streamSize);
    static const unsigned char zlibHeader[2] = {0x78, 0x01};
    chunk.put(zlibHeader, 2);
    std::uint32_t adlerA = 1;
    std::uint32_t adlerB = 0;
    for (int y = 0; y < height; ++y) {
        // Only the last row's block has the final-block bit set.
        const bool last = y == height - 1;
        const unsigned char block[5] = {
            static_cast<unsigned char>(last ? 1 : 0), static_cast<unsigned char>(rowSize),
            static_cast<unsigned char>(rowSize >> 8), static_cast<unsigned char>(~rowSize),
            static_cast<unsigned char>(~rowSize >> 8)};
        // LEN, then its one's complement NLEN, each low byte first.
        chunk.put(block, 5);
        static const unsigned char noFilter = 0;
        chunk.put(&noFilter, 1);
        const unsigned char* row = rgbRows + static_cast<std::size_t>(y) * (rowSize - 1);
        chunk.put(row, rowSize - 1);
        // Adler-32 runs over the uncompressed bytes, including each row's filter byte; taking both
        // sums modulo 65521 after every byte keeps them below 65521.
        adlerA = (adlerA + noFilter) % 65521;
        adlerB = (adlerB + adlerA) % 65521;
        for (std::uint32_t i = 0; i + 1 < rowSize; ++i) {
            adlerA = (adlerA + row[i]) % 65521;
            adlerB = (adlerB + adlerA) % 65521;
        }
    }
    unsigned char adler[4];
    // Sum B goes in the high 16 bits and sum A in the low 16 bits.
    putBigEndian(adler, adlerB << 16 | adlerA);
    chunk.put(adler, 4);
    chunk.end();

    chunk.begin("IEND", 0);
    chunk.end();
    // The write status is read before closing, so a failed write and a failed close both return
    // false.
    const bool written = chunk.ok;
    return std::fclose(file) == 0 && written;
}
