// Glyph sheet: draws every code 0 to 127 of the four fonts in a window, sixteen to a row, then
// FONT_NORMAL's codes beyond ASCII (Latin-1, Greek, signs), and saves the picture, enlarged,
// as a PNG.
//
//     toravel-glyph-sheet [output.png]     (default: glyph-sheet.png)
#include <GL/freeglut.h>
#include <png.h>

#include <cstdio>
#include <cstring>

#include "textoverlay/textoverlay.h"

namespace {

// Each glyph sits in a cell of 12 by 16 pixels, wider than the 10-pixel advance of FONT_NORMAL and
// FONT_GREEK and tall enough for 11 rows above the baseline and 2 below.
constexpr int CELL_WIDTH = 12;
constexpr int CELL_HEIGHT = 16;
constexpr int CODES_PER_ROW = 16;
constexpr int LABEL_WIDTH = 34;
constexpr int TITLE_HEIGHT = 22;
constexpr int MARGIN = 8;
// A block is a title plus eight rows of sixteen codes: 22 + 8 × 16 = 150 pixels.
constexpr int FONT_BLOCK_HEIGHT = TITLE_HEIGHT + (128 / CODES_PER_ROW) * CELL_HEIGHT;
// 34 + 16 × 12 + 8 = 234 pixels.
constexpr int SHEET_WIDTH = LABEL_WIDTH + CODES_PER_ROW * CELL_WIDTH + MARGIN;

// FONT_NORMAL's codes beyond ASCII, below the four fonts: runs of codes, sixteen to a row.
struct WideBlock {
    const char* title;
    char32_t first;
    int rows;
};
constexpr WideBlock WIDE_BLOCKS[] = {
    {"U+00A0 to U+00FF", 0xA0, 6},
    {"U+0390 to U+03CF", 0x390, 4},
};
constexpr char32_t SIGNS[] = {0x2264, 0x2265, 0x2260, 0x2248, 0x221E, 0x221A,
                              0x2192, 0x2190, 0x2191, 0x2193, 0x2026, 0x20AC};
// Two titled runs of 6 and 4 rows, then the twelve signs, which fit one row: 44 + 96 + 64 + 22 +
// 16 = 242.
constexpr int WIDE_HEIGHT =
    2 * TITLE_HEIGHT + 6 * CELL_HEIGHT + 4 * CELL_HEIGHT + TITLE_HEIGHT + CELL_HEIGHT;
// 8 + 4 × 150 + 242 = 850, so the last block ends exactly at the window's bottom edge.
constexpr int SHEET_HEIGHT = MARGIN + FONT_COUNT * FONT_BLOCK_HEIGHT + WIDE_HEIGHT;
constexpr int ENLARGEMENT = 2;

const char* const fontTitles[FONT_COUNT] = {"FONT_NORMAL", "FONT_SMALL", "FONT_GREEK",
                                            "FONT_MARKS"};

// Packed RGB rows of 234 × 3 = 702 bytes with no padding, which relies on the pack alignment being
// set to 1 before the read.
unsigned char framePixels[SHEET_WIDTH * SHEET_HEIGHT * 3];
unsigned char pngPixels[SHEET_WIDTH * ENLARGEMENT * SHEET_HEIGHT * ENLARGEMENT * 3];
const char* outputPath = "glyph-sheet.png";
bool sheetSaved = false;
bool saveFailed = false;

// Draws `text` with its first glyph origin at window pixel (x, y).
void drawAt(float x, float y, TextFont font, const char* text) {
    // The orthographic projection that drawSheet sets makes model coordinates equal window pixels,
    // and z = 0 lies inside its depth range of -1 to 1, so the anchor is valid.
    textoverlaySetAnchor(x, y, 0.0f);
    // Passing the text through "%s" keeps a '%' in it, such as code 37 in the first font block,
    // from being read as a format.
    textoverlayDraw(font, 0, "%s", text);
}

void drawFontBlock(TextFont font, int top) {
    glColor3f(0.1f, 0.1f, 0.5f);
    // Fonts are numbered from 1, so font 1 takes title 0.
    drawAt(MARGIN, static_cast<float>(top - 16), FONT_NORMAL, fontTitles[font - 1]);
    for (int row = 0; row < 128 / CODES_PER_ROW; ++row) {
        // With row 0 and top 842 the baseline is 842 − 22 − 16 + 4 = 808; the +4 keeps the two
        // rows below the baseline inside the cell.
        const float baseline = static_cast<float>(top - TITLE_HEIGHT - (row + 1) * CELL_HEIGHT + 4);
        char label[8];
        std::snprintf(label, sizeof label, "%3d", row * CODES_PER_ROW);
        glColor3f(0.45f, 0.45f, 0.45f);
        drawAt(MARGIN, baseline, FONT_SMALL, label);
        glColor3f(0.0f, 0.0f, 0.0f);
        for (int column = 0; column < CODES_PER_ROW; ++column) {
            // Code 0 makes an empty string and draws nothing.
            const char glyph[2] = {static_cast<char>(row * CODES_PER_ROW + column), '\0'};
            drawAt(static_cast<float>(LABEL_WIDTH + column * CELL_WIDTH), baseline, font, glyph);
        }
    }
}

// Writes the UTF-8 bytes of `code`, NUL-terminated, into `text` (5 bytes).
void encodeUtf8(char32_t code, char text[5]) {
    if (code < 0x80) {
        text[0] = static_cast<char>(code);
        text[1] = '\0';
    } else if (code < 0x800) {
        text[0] = static_cast<char>(0xC0 | code >> 6);
        text[1] = static_cast<char>(0x80 | (code & 0x3F));
        text[2] = '\0';
    } else {
        // The three-byte form covers codes up to U+FFFF; for example, U+20AC becomes E2 82 AC.
        text[0] = static_cast<char>(0xE0 | code >> 12);
        text[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text[2] = static_cast<char>(0x80 | (code & 0x3F));
        text[3] = '\0';
    }
}

// Draws a titled block of codes, sixteen to a row, each row labelled with its first code in
// decimal; returns the top of the next block.
int drawWideBlock(const char* title, const char32_t* codes, int count, int top) {
    glColor3f(0.1f, 0.1f, 0.5f);
    drawAt(MARGIN, static_cast<float>(top - 16), FONT_NORMAL, title);
    // The row count is rounded up, so the twelve signs take (12 + 15) / 16 = 1 row.
    const int rows = (count + CODES_PER_ROW - 1) / CODES_PER_ROW;
    for (int row = 0; row < rows; ++row) {
        const float baseline = static_cast<float>(top - TITLE_HEIGHT - (row + 1) * CELL_HEIGHT + 4);
        char label[12];
        std::snprintf(label, sizeof label, "%u", static_cast<unsigned>(codes[row * CODES_PER_ROW]));
        glColor3f(0.45f, 0.45f, 0.45f);
        drawAt(MARGIN, baseline, FONT_SMALL, label);
        glColor3f(0.0f, 0.0f, 0.0f);
        // The count test stops a short last row at its last code.
        for (int column = 0; column < CODES_PER_ROW && row * CODES_PER_ROW + column < count;
             ++column) {
            char glyph[5];
            encodeUtf8(codes[row * CODES_PER_ROW + column], glyph);
            drawAt(static_cast<float>(LABEL_WIDTH + column * CELL_WIDTH), baseline, FONT_NORMAL,
                   glyph);
        }
    }
    return top - TITLE_HEIGHT - rows * CELL_HEIGHT;
}

void drawWideBlocks(int top) {
    // The array is sized for the largest run, 6 rows of 16.
    char32_t codes[6 * CODES_PER_ROW];
    for (const WideBlock& block : WIDE_BLOCKS) {
        const int count = block.rows * CODES_PER_ROW;
        for (int i = 0; i < count; ++i) {
            codes[i] = block.first + static_cast<char32_t>(i);
        }
        top = drawWideBlock(block.title, codes, count, top);
    }
    drawWideBlock("Signs", SIGNS, static_cast<int>(sizeof SIGNS / sizeof SIGNS[0]), top);
}

// Copies the back buffer into top-first rows, each pixel enlarged to a square.
void enlargeFrame() {
    for (int y = 0; y < SHEET_HEIGHT * ENLARGEMENT; ++y) {
        // glReadPixels gives rows bottom first while the PNG needs them top first, so output rows
        // 0 and 1 both come from source row 849.
        const int sourceRow = SHEET_HEIGHT - 1 - y / ENLARGEMENT;
        for (int x = 0; x < SHEET_WIDTH * ENLARGEMENT; ++x) {
            const unsigned char* source =
                framePixels + (sourceRow * SHEET_WIDTH + x / ENLARGEMENT) * 3;
            unsigned char* target = pngPixels + (y * SHEET_WIDTH * ENLARGEMENT + x) * 3;
            std::memcpy(target, source, 3);
        }
    }
}

// Writes the enlarged sheet as a compressed RGB PNG; returns whether it worked.
bool savePng(const char* path) {
    // The simplified libpng API needs the record zeroed and its version set; a row stride of 0
    // means tightly packed rows.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = SHEET_WIDTH * ENLARGEMENT;
    image.height = SHEET_HEIGHT * ENLARGEMENT;
    image.format = PNG_FORMAT_RGB;
    const int written = png_image_write_to_file(&image, path, 0, pngPixels, 0, nullptr);
    png_image_free(&image);
    return written != 0;
}

void drawSheet() {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, SHEET_WIDTH, SHEET_HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The origin is at the bottom left, so each block's top is counted down from SHEET_HEIGHT.
    glOrtho(0.0, SHEET_WIDTH, 0.0, SHEET_HEIGHT, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (TextFont font = FONT_NORMAL; font <= FONT_MARKS; ++font) {
        // Font 1 starts at 850 − 8 = 842, font 2 at 692.
        drawFontBlock(font, SHEET_HEIGHT - MARGIN - (font - 1) * FONT_BLOCK_HEIGHT);
    }
    // 850 − 8 − 600 = 242, which is WIDE_HEIGHT.
    drawWideBlocks(SHEET_HEIGHT - MARGIN - FONT_COUNT * FONT_BLOCK_HEIGHT);
    glFinish();

    // The default alignment of 4 would pad each 702-byte row to 704 and overrun framePixels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The back buffer is read before the swap, because its contents are undefined after one.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, SHEET_WIDTH, SHEET_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, framePixels);
    enlargeFrame();
    saveFailed = !savePng(outputPath);
    // The flag is set even when saving fails, so that main's event loop ends and can report the
    // failure.
    sheetSaved = true;
    glutSwapBuffers();
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    // glutInit has already removed its own options from argv, so argv[1] is the output path.
    if (argc > 1) {
        outputPath = argv[1];
    }
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(SHEET_WIDTH, SHEET_HEIGHT);
    glutCreateWindow("Glyph sheet");
    glutDisplayFunc(drawSheet);
    // glutMainLoopEvent handles the pending events once; the loop runs until the display callback
    // has drawn and saved the sheet.
    while (!sheetSaved) {
        glutMainLoopEvent();
    }
    if (saveFailed) {
        std::fprintf(stderr, "toravel-glyph-sheet: cannot write %s\n", outputPath);
        return 1;
    }
    std::printf("%s\n", outputPath);
    return 0;
}
