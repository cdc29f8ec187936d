// The glyph pages. Each page is packed in shelves, left to right, a new shelf above the
// tallest glyph of the last; a full page starts another, up to MAX_PAGES, and past them the
// least recently used page is cleared and packed again. Glyphs are found through a table of
// fixed size keyed by the font's number (never given to another font, so a glyph of an
// unloaded font is never found again and gives way with its page) and the glyph's index; an
// entry whose page was cleared since is stale and taken by the next glyph that meets it. When
// the table is half full, the pages and the table start afresh.
//
// The record is the one allocation here: once per context, at its first loaded font's output
// on the glyph textures, freed with the context's fonts; its size is fixed, so no output ever
// allocates.
#include "glyph_pages.h"

#include <algorithm>
#include <cstdint>

namespace textoverlay_detail {
namespace {

constexpr int MAX_PAGES = 4;
constexpr std::uint32_t SLOTS = 8192;  // a power of two
constexpr std::uint32_t MAX_ENTRIES = SLOTS / 2;

struct Entry {
    std::uint32_t font = 0;  // 0 for an empty slot
    std::uint32_t glyph = 0;
    std::uint32_t generation = 0;  // its page's generation when it was packed
    std::uint16_t s = 0;
    std::uint16_t t = 0;
    int page = 0;
};

struct Page {
    GLuint texture = 0;
    int shelfBottom = 0;  // the first row of the open shelf
    int shelfRows = 0;    // the open shelf's tallest glyph
    int shelfColumn = 0;  // where the open shelf's next glyph goes
    std::uint32_t generation = 1;
    std::uint64_t lastUse = 0;
};

}  // namespace

struct GlyphPages {
    int size = 0;
    int pageCount = 0;
    int current = 0;  // the page glyphs are packed into
    int cleared = 0;
    std::uint64_t clock = 0;
    std::uint32_t entryCount = 0;
    Page pages[MAX_PAGES];
    Entry entries[SLOTS];
};

namespace {

std::uint32_t slotOf(std::uint32_t font, std::uint32_t glyph) {
    std::uint32_t hash = font * 0x9E3779B1u ^ glyph * 0x85EBCA77u;
    hash ^= hash >> 15;
    return hash & (SLOTS - 1);
}

void clearPage(Page& page) {
    page.shelfBottom = 0;
    page.shelfRows = 0;
    page.shelfColumn = 0;
    ++page.generation;
}

// A place of `width` by `rows` texels in the current page's open shelf or a new one above it;
// false when the page has none.
bool placeOnPage(Page& page, int size, int width, int rows, int& s, int& t) {
    if (page.shelfColumn + width > size) {
        page.shelfBottom += page.shelfRows;
        page.shelfRows = 0;
        page.shelfColumn = 0;
    }
    if (page.shelfBottom + rows > size) {
        return false;
    }
    s = page.shelfColumn;
    t = page.shelfBottom;
    page.shelfColumn += width;
    page.shelfRows = std::max(page.shelfRows, rows);
    return true;
}

// Makes room for a glyph of `width` by `rows`: another page while there may be more, else the
// least recently used page cleared. Returns the page it goes in.
int pageWithRoom(GlyphPages& pages, int width, int rows, void (*beforeReuse)(), int& s, int& t) {
    if (pages.pageCount > 0 &&
        placeOnPage(pages.pages[pages.current], pages.size, width, rows, s, t)) {
        return pages.current;
    }
    if (pages.pageCount < MAX_PAGES) {
        Page& page = pages.pages[pages.pageCount];
        glGenTextures(1, &page.texture);
        glBindTexture(GL_TEXTURE_2D, page.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, pages.size, pages.size, 0, GL_RED, GL_UNSIGNED_BYTE,
                     nullptr);
        pages.current = pages.pageCount++;
    } else {
        int oldest = 0;
        for (int i = 1; i < MAX_PAGES; ++i) {
            if (pages.pages[i].lastUse < pages.pages[oldest].lastUse) {
                oldest = i;
            }
        }
        beforeReuse();  // quads batched so far may show the page's old glyphs
        clearPage(pages.pages[oldest]);
        ++pages.cleared;
        pages.current = oldest;
    }
    placeOnPage(pages.pages[pages.current], pages.size, width, rows, s, t);
    return pages.current;
}

}  // namespace

void GlyphPagesFree::operator()(GlyphPages* pages) const {
    delete pages;
}

GlyphPagesRecord makeGlyphPages(int pageSize) {
    GlyphPagesRecord pages(new GlyphPages);
    pages->size = pageSize;
    return pages;
}

void deletePageTextures(GlyphPages& pages) {
    for (int i = 0; i < pages.pageCount; ++i) {
        glDeleteTextures(1, &pages.pages[i].texture);
    }
    pages.pageCount = 0;
}

bool findPageGlyph(GlyphPages& pages, const PlacedGlyph& glyph, void (*beforeReuse)(),
                   PageSpot& spot, bool& bound) {
    bound = false;
    if (glyph.width > pages.size || glyph.rows > pages.size) {
        return false;
    }
    const std::uint64_t now = ++pages.clock;
    std::uint32_t slot = slotOf(glyph.font, glyph.glyph);
    for (; pages.entries[slot].font != 0; slot = (slot + 1) & (SLOTS - 1)) {
        Entry& entry = pages.entries[slot];
        if (entry.font == glyph.font && entry.glyph == glyph.glyph) {
            Page& page = pages.pages[entry.page];
            if (entry.generation == page.generation) {
                page.lastUse = now;
                spot = {page.texture, entry.s, entry.t};
                return true;
            }
            break;  // its page was cleared: packed again in this slot
        }
    }
    if (pages.entries[slot].font == 0 && pages.entryCount == MAX_ENTRIES) {
        // The table is as full as it may be: every page and entry starts afresh.
        beforeReuse();
        for (int i = 0; i < pages.pageCount; ++i) {
            clearPage(pages.pages[i]);
        }
        std::fill(pages.entries, pages.entries + SLOTS, Entry{});
        pages.entryCount = 0;
        ++pages.cleared;
        slot = slotOf(glyph.font, glyph.glyph);
    }
    int s = 0;
    int t = 0;
    const int page = pageWithRoom(pages, glyph.width, glyph.rows, beforeReuse, s, t);
    Entry& entry = pages.entries[slot];
    if (entry.font == 0) {
        ++pages.entryCount;
    }
    entry.font = glyph.font;
    entry.glyph = glyph.glyph;
    entry.page = page;
    entry.generation = pages.pages[page].generation;
    entry.s = static_cast<std::uint16_t>(s);
    entry.t = static_cast<std::uint16_t>(t);
    Page& chosen = pages.pages[page];
    chosen.lastUse = now;
    glBindTexture(GL_TEXTURE_2D, chosen.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, s, t, glyph.width, glyph.rows, GL_RED, GL_UNSIGNED_BYTE,
                    glyph.pixels);
    bound = true;
    spot = {chosen.texture, s, t};
    return true;
}

int glyphPageCount(const GlyphPages& pages) {
    return pages.pageCount;
}

int glyphPagesCleared(const GlyphPages& pages) {
    return pages.cleared;
}

}  // namespace textoverlay_detail
