// A minimal PNG writer for 8-bit RGB pictures: stored (uncompressed) deflate blocks, no
// dependency beyond the standard library.
#pragma once

// Writes width by height pixels, rows top first, three bytes per pixel. Returns false when
// the file cannot be written.
bool writePng(const char* path, const unsigned char* rgbRows, int width, int height);
