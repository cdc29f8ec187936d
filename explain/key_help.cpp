// F1 in an explaining window: the window's own keys and mouse actions on a panel over its
// picture, so a class can find them without the help text; F1 again hides them.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "explain/explain.h"

namespace {

// The window's own mouse actions, first on its panel, then the keys every explaining window
// shares. Each entry is short enough (keys 10 characters at most, actions 24) that a column
// fits the outside view at every text size, and two the numbers window.
constexpr KeyHelpEntry ORBIT_MOUSE[] = {
    {"left drag", "orbit this camera"},
    {"right drag", "pan it"},
    {"wheel", "zoom toward the pointer"},
    {"Home", "set-up and camera back"},
};
constexpr KeyHelpEntry NUMBERS_MOUSE[] = {
    {"drag field", "change it, Shift: finer"},
    {"click+type", "Enter sets, Esc cancels"},
    {"Home", "the set-up's own values"},
};
constexpr KeyHelpEntry SHARED_KEYS[] = {
    {"Tab", "select the next field"},
    {"+ or = / -", "step that field up/down"},
    {"p", "next kind of projection"},
    {"l", "gluLookAt / glTranslatef"},
    {"f", "fix the stretch"},
    {"0", "the model's start pose"},
    {"space", "next set-up, edits lost"},
    {"v", "outside: whole volume"},
    {"c", "next clip-space stage"},
    {"k", "probe the next corner"},
    {"m", "next model"},
    {"w", "print the calls as C"},
    {"o", "reopen closed windows"},
    {"] / [", "larger / smaller text"},
    {"F1", "hide this"},
    {"other keys", "as in the main window"},
};

int windowIndex(ExplainWindow window) {
    return window == ExplainWindow::Outside ? 0 : window == ExplainWindow::Numbers ? 1 : 2;
}

int length(const char* text) {
    return static_cast<int>(std::strlen(text));
}

// Whether the entries, in `columns` columns under the heading, fit `room` pixels wide and
// high at this character width and line height.
bool entriesFit(const KeyHelpText& help, const KeyHelpLayout& layout, int columns, int width,
                int height) {
    const int edge = 2 * (layout.margin + layout.padding);
    const int rows = (help.count + columns - 1) / columns;
    const int widest = std::max(
        length(help.heading), columns * layout.entryColumns + (columns - 1) * KEY_HELP_COLUMN_GAP);
    return widest * layout.characterWidth <= width - edge &&
           (1 + rows) * layout.lineHeight <= height - edge;
}

}  // namespace

KeyHelpText keyHelpText(ExplainWindow window) {
    KeyHelpText help;
    help.heading = window == ExplainWindow::Outside   ? "Outside view: keys and mouse"
                   : window == ExplainWindow::Numbers ? "Numbers: keys and mouse"
                                                      : "Clip space: keys and mouse";
    const KeyHelpEntry* own = window == ExplainWindow::Numbers ? NUMBERS_MOUSE : ORBIT_MOUSE;
    const int ownCount = static_cast<int>(
        window == ExplainWindow::Numbers ? std::size(NUMBERS_MOUSE) : std::size(ORBIT_MOUSE));
    static_assert(std::size(NUMBERS_MOUSE) + std::size(SHARED_KEYS) <= KEY_HELP_ENTRY_MAX);
    static_assert(std::size(ORBIT_MOUSE) + std::size(SHARED_KEYS) <= KEY_HELP_ENTRY_MAX);
    std::copy(own, own + ownCount, help.entries);
    std::copy(std::begin(SHARED_KEYS), std::end(SHARED_KEYS), help.entries + ownCount);
    help.count = ownCount + static_cast<int>(std::size(SHARED_KEYS));
    return help;
}

KeyHelpLayout layOutKeyHelp(const KeyHelpText& help, int width, int height,
                            const ExplainText& font) {
    KeyHelpLayout layout;
    for (int i = 0; i < help.count; ++i) {
        layout.keyColumns = std::max(layout.keyColumns, length(help.entries[i].keys) + 2);
    }
    for (int i = 0; i < help.count; ++i) {
        layout.entryColumns =
            std::max(layout.entryColumns, layout.keyColumns + length(help.entries[i].action));
    }
    // The window's text size, then each smaller one, then the compact font; at each, one column,
    // then more.
    bool placed = false;
    for (int step = font.step; step >= -1 && !placed; --step) {
        layout.compact = step < 0;
        layout.font = layout.compact ? explainTextAt(0) : explainTextAt(step);
        layout.characterWidth =
            layout.compact ? COMPACT_CHARACTER_WIDTH : layout.font.characterWidth;
        layout.lineHeight = layout.compact ? COMPACT_LINE_HEIGHT : layout.font.lineHeight;
        layout.margin =
            layout.compact ? KEY_HELP_COMPACT_MARGIN : textPixels(layout.font, KEY_HELP_MARGIN);
        layout.padding =
            layout.compact ? KEY_HELP_COMPACT_PADDING : textPixels(layout.font, KEY_HELP_PADDING);
        for (int columns = 1; columns <= KEY_HELP_COLUMN_MAX && !placed; ++columns) {
            placed = entriesFit(help, layout, columns, width, height);
            layout.columns = columns;
        }
    }
    const int roomWidth = width - 2 * (layout.margin + layout.padding);
    const int roomHeight = height - 2 * (layout.margin + layout.padding);
    if (!placed) {
        // No room for them all: the compact font in the most columns the width holds, the rows
        // that fit whole.
        layout.columns = 1;
        while (layout.columns < KEY_HELP_COLUMN_MAX &&
               ((layout.columns + 1) * (layout.entryColumns + KEY_HELP_COLUMN_GAP) -
                KEY_HELP_COLUMN_GAP) *
                       layout.characterWidth <=
                   roomWidth) {
            ++layout.columns;
        }
    }
    // The columns split the entries evenly; where the room is lower than a column, each shows
    // its first rows.
    const int rows = (help.count + layout.columns - 1) / layout.columns;
    layout.rowsPerColumn = std::clamp(roomHeight / layout.lineHeight - 1, 0, rows);
    layout.entriesShown = 0;
    for (int column = 0; column < layout.columns; ++column) {
        layout.entriesShown += std::clamp(help.count - column * rows, 0, layout.rowsPerColumn);
    }
    const int shownRows = 1 + layout.rowsPerColumn;
    const int widest =
        std::max(length(help.heading),
                 layout.columns * layout.entryColumns + (layout.columns - 1) * KEY_HELP_COLUMN_GAP);
    layout.panelWidth = std::max(0, std::min(width - 2 * layout.margin,
                                             2 * layout.padding + widest * layout.characterWidth));
    layout.panelHeight = std::max(0, std::min(height - 2 * layout.margin,
                                              2 * layout.padding + shownRows * layout.lineHeight));
    return layout;
}

void switchKeyHelp() {
    const int here = platformCurrentWindow();
    const int index = here == toravel.explain->state.outsideWindow   ? 0
                      : here == toravel.explain->state.numbersWindow ? 1
                      : here == toravel.explain->state.clipWindow    ? 2
                                                                     : -1;
    if (index < 0) {
        return;
    }
    toravel.explain->state.keysShown[index] = !toravel.explain->state.keysShown[index];
    platformRedisplay();
}

namespace {

constexpr float panelColour[4] = {0.0f, 0.0f, 0.0f, 0.92f};
constexpr float headingColour[4] = {1.0f, 0.85f, 0.3f, 1.0f};
constexpr float textColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Draws a row's text with its left at `left` and the top of its row `top` pixels below the
// window's top.
void drawRowText(Renderer& renderer, const KeyHelpLayout& layout, int left, int top, int height,
                 const char* text) {
    if (layout.compact) {
        drawCompactText(renderer, static_cast<float>(left),
                        static_cast<float>(height - top - layout.lineHeight), 0, text,
                        length(text));
    } else {
        rendererTextColour(renderer);
        textoverlayDrawAt(static_cast<float>(left), static_cast<float>(top), layout.font.font, "%s",
                          text);
    }
}

}  // namespace

void drawKeyHelp(Renderer& renderer, const ToravelState& state, ExplainWindow window, int width,
                 int height) {
    if (!state.explain->state.keysShown[windowIndex(window)] || width < 1 || height < 1) {
        return;
    }
    const KeyHelpText help = keyHelpText(window);
    const KeyHelpLayout layout = layOutKeyHelp(help, width, height, explainText());
    const int rows = (help.count + layout.columns - 1) / layout.columns;

    rendererMatrixMode(renderer, RenderMatrix::Projection);
    rendererPushMatrix(renderer);
    {  // the window's pixels
        rendererLoadIdentity(renderer);
        rendererViewport(renderer, 0, 0, width, height);
        rendererOrtho(renderer, 0.0, width, 0.0, height, -1.0, 1.0);
        rendererMatrixMode(renderer, RenderMatrix::ModelView);
        rendererPushMatrix(renderer);
        {  // no placement
            rendererLoadIdentity(renderer);
            const int scale = textoverlayTextScale();
            textoverlaySetTextScale(layout.font.scale);
            rendererPushState(renderer, RENDER_ENABLE_BIT | RENDER_CURRENT_BIT |
                                            RENDER_COLOUR_BUFFER_BIT | RENDER_SCISSOR_BIT);
            {  // a translucent panel, flat colours, over everything; its text cut at its edges
                // where the window is too narrow for it
                rendererEnable(renderer, RenderCapability::Lighting, false);
                rendererEnable(renderer, RenderCapability::DepthTest, false);
                rendererEnable(renderer, RenderCapability::ScissorTest, true);
                rendererScissor(renderer, layout.margin,
                                height - layout.margin - layout.panelHeight, layout.panelWidth,
                                layout.panelHeight);
                rendererEnable(renderer, RenderCapability::Blend, true);
                rendererBlendSourceAlpha(renderer);
                rendererColour(renderer, panelColour);
                rendererRect(renderer, layout.margin, height - layout.margin - layout.panelHeight,
                             layout.margin + layout.panelWidth, height - layout.margin);
                rendererEnable(renderer, RenderCapability::Blend, false);
                const int left = layout.margin + layout.padding;
                const int top = layout.margin + layout.padding;
                if (layout.lineHeight <= height - 2 * top) {
                    rendererColour(renderer, headingColour);
                    drawRowText(renderer, layout, left, top, height, help.heading);
                }
                rendererColour(renderer, textColour);
                for (int i = 0; i < help.count; ++i) {
                    const int column = i / rows;
                    const int row = i % rows;
                    if (row >= layout.rowsPerColumn) {
                        continue;  // past the room's last whole row
                    }
                    const int x = left + column * (layout.entryColumns + KEY_HELP_COLUMN_GAP) *
                                             layout.characterWidth;
                    const int y = top + (1 + row) * layout.lineHeight;
                    drawRowText(renderer, layout, x, y, height, help.entries[i].keys);
                    drawRowText(renderer, layout, x + layout.keyColumns * layout.characterWidth, y,
                                height, help.entries[i].action);
                }
            }
            rendererPopState(renderer);  // lighting, depth test, blending and colour as they were
            textoverlaySetTextScale(scale);
        }
        rendererPopMatrix(renderer);  // the view's own placement
        rendererMatrixMode(renderer, RenderMatrix::Projection);
    }
    rendererPopMatrix(renderer);  // the view's own projection
    rendererMatrixMode(renderer, RenderMatrix::ModelView);
}
