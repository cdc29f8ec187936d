// The explaining windows' text size: one setting, stepped by `]` and `[`, that every explaining
// window reads when it lays out and draws its text, so a class at the back of the room can read
// the numbers from a projector.
#include <algorithm>
#include <cmath>

#include "explain/explain.h"

namespace {

// Each step's text, worked out (its font loaded and measured) the first time it is asked for,
// so that a frame only reads it.
ExplainText stepTexts[TEXT_SIZE_STEP_COUNT];
bool stepKnown[TEXT_SIZE_STEP_COUNT] = {};

// The text at a step: the normal font at 1, else the loaded font or the normal one enlarged.
ExplainText textAt(int step) {
    ExplainText text;
    text.step = step;
    text.factor = TEXT_SIZE_FACTORS[step];
    if (step == 0) {
        return text;  // the normal font, as the windows were made for
    }
    text.margin = textPixels(text, NUMBERS_MARGIN);
    text.lineHeight = textPixels(text, NUMBERS_LINE_HEIGHT);
    text.baseline = textPixels(text, 4.0);
    const double pixelSize = NORMAL_INK_HEIGHT * text.factor / TEXT_SIZE_FONT_INK;
    const TextoverlayFont font =
        textoverlayLoadFont(TEXT_SIZE_FONT, static_cast<int>(std::lround(pixelSize)));
    if (font > 0) {
        // Measured at scale 1, whatever scale the overlay draws with at the moment.
        const int scale = textoverlayTextScale();
        textoverlaySetTextScale(1);
        const TextoverlayExtent extent = textoverlayTextExtent(font);
        text.characterWidth = textoverlayTextWidth(font, "0");
        textoverlaySetTextScale(scale);
        text.font = font;
        text.greek = font;
        text.loaded = true;
        text.ascent = extent.ascent;
        text.descent = extent.descent;
        return text;
    }
    // No such font: the normal font's bits enlarged, its measures with them.
    text.scale = std::clamp(static_cast<int>(std::lround(text.factor)), 1, 4);
    text.characterWidth = NUMBERS_CHARACTER_WIDTH * text.scale;
    text.lineHeight = std::max(text.lineHeight, NUMBERS_LINE_HEIGHT * text.scale);
    text.baseline = 4 * text.scale;
    text.ascent = 11 * text.scale;
    text.descent = 2 * text.scale;
    return text;
}

}  // namespace

int textPixels(const ExplainText& text, double pixels) {
    return static_cast<int>(std::lround(pixels * text.factor));
}

ExplainText explainTextAt(int step) {
    const int known = std::clamp(step, 0, TEXT_SIZE_STEP_COUNT - 1);
    if (!stepKnown[known]) {
        stepTexts[known] = textAt(known);
        stepKnown[known] = true;
    }
    return stepTexts[known];
}

ExplainText explainText() {
    // Before the explaining views open (or without them) their text is at the first size.
    return explainTextAt(toravel.explain != nullptr ? toravel.explain->state.textStep : 0);
}

void stepTextSize(int steps) {
    if (toravel.explain == nullptr) {
        return;  // no explaining views, no text of theirs to size
    }
    const int step =
        std::clamp(toravel.explain->state.textStep + steps, 0, TEXT_SIZE_STEP_COUNT - 1);
    if (step == toravel.explain->state.textStep) {
        return;
    }
    toravel.explain->state.textStep = step;
    placeExplainWindowsAgain();
    explainViewsRedraw();
}

void drawExplainText(Renderer& renderer, const ExplainText& font, float x, float y,
                     char greekSymbol, const char* text, int length) {
    if (greekSymbol != 0) {
        rendererTextAnchor(renderer, x, y, 0.0f);
        if (font.loaded && greekSymbol == 'q') {
            textoverlayDraw(font.greek, 0, "%s", "\xce\xb8");  // U+03B8, theta
        } else {
            textoverlayDraw(font.greek, 0, "%c", greekSymbol);
        }
        x += static_cast<float>(font.characterWidth);
    }
    rendererTextAnchor(renderer, x, y, 0.0f);
    textoverlayDraw(font.font, 0, "%.*s", length, text);
}
