// The glyph pages of a context: loaded fonts' glyphs packed once each into textures, so that a
// line draws as one quad per glyph from texels already there instead of an image composed and
// uploaded at every output.
#pragma once

#include <GL/gl.h>

#include <memory>

#include "loaded_fonts.h"

namespace textoverlay_detail {

struct GlyphPages;

// Where a glyph's whole image lies in its page: the texture and the texel of its top left
// corner, its rows going up in t from the top row.
struct PageSpot {
    GLuint texture = 0;
    int s = 0;
    int t = 0;
};

// Frees a pages record's memory; its textures go with their context (see deletePageTextures).
struct GlyphPagesFree {
    void operator()(GlyphPages* pages) const;
};
// A context's pages record, owned by the context's record: freed with it, also when the context
// was destroyed without a release and the record lives until the program ends.
using GlyphPagesRecord = std::unique_ptr<GlyphPages, GlyphPagesFree>;

// Makes a context's (empty) pages record, its pages `pageSize` texels square; the textures
// come with the glyphs. Once per context.
GlyphPagesRecord makeGlyphPages(int pageSize);

// Deletes the pages' textures; the context must be current.
void deletePageTextures(GlyphPages& pages);

// Finds the glyph's image in the pages, packing it on first use (the page's texture is then
// left bound to the active unit); `beforeReuse` is called before texels that quads batched so
// far may show are overwritten. False when the glyph is larger than a page.
bool findPageGlyph(GlyphPages& pages, const PlacedGlyph& glyph, void (*beforeReuse)(),
                   PageSpot& spot, bool& bound);

// How many pages the record has made, and how many times one was cleared for others' glyphs.
int glyphPageCount(const GlyphPages& pages);
int glyphPagesCleared(const GlyphPages& pages);

}  // namespace textoverlay_detail
