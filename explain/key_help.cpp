// F1 in an explaining window: the window's own keys and mouse actions on a panel over its
// picture, so a class can find them without the help text; F1 again hides them.
#include <GL/freeglut.h>

#include <algorithm>
#include <cstring>

#include "explain/explain.h"

namespace {

// Each window's lines: a heading, then an action a line, its key in the first column.
constexpr int KEY_HELP_LINE_MAX = 12;
struct KeyHelpText {
    const char* lines[KEY_HELP_LINE_MAX] = {};
    int count = 0;
};

constexpr KeyHelpText OUTSIDE_KEYS = {
    {"Outside view: keys and mouse", "left drag   orbit its camera", "right drag  pan it",
     "wheel       zoom toward the pointer", "Home        its camera and the",
     "            set-up's own values back", "v           the whole volume, or the",
     "            eye, near plane and model", "other keys  as in the main window",
     "F1          hide this"},
    10};
constexpr KeyHelpText NUMBERS_KEYS = {
    {"Numbers: keys and mouse", "drag a field   change it (Shift held: a tenth of a step)",
     "click a field  type a value: Enter applies, Esc cancels",
     "Tab            select the next field", "+ / -          step the selected field up / down",
     "p              next kind: glOrtho, glFrustum, gluPerspective",
     "f              fix the stretch: the aspect follows the window",
     "Home           the set-up's own values, stretch not fixed",
     "0              the model's start move, turns and scale",
     "o              open every closed window again", "other keys     as in the main window",
     "F1             hide this"},
    12};
constexpr KeyHelpText CLIP_KEYS = {
    {"Clip space: keys and mouse", "c           next stage: eye space, clip space,",
     "            normalised device coordinates", "left drag   orbit its camera",
     "right drag  pan it", "wheel       zoom toward the pointer",
     "Home        its camera and the set-up's own", "            values back",
     "other keys  as in the main window", "F1          hide this"},
    10};

constexpr int PANEL_MARGIN = 6;   // from the window's edges to the panel
constexpr int PANEL_PADDING = 8;  // from the panel's edges to its text
constexpr float panelColour[4] = {0.0f, 0.0f, 0.0f, 0.92f};
constexpr float headingColour[4] = {1.0f, 0.85f, 0.3f, 1.0f};
constexpr float textColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

int windowIndex(ExplainWindow window) {
    return window == ExplainWindow::Outside ? 0 : window == ExplainWindow::Numbers ? 1 : 2;
}

const KeyHelpText& keyHelpText(ExplainWindow window) {
    return window == ExplainWindow::Outside   ? OUTSIDE_KEYS
           : window == ExplainWindow::Numbers ? NUMBERS_KEYS
                                              : CLIP_KEYS;
}

}  // namespace

void onExplainWindowSpecialKey(int key, int x, int y) {
    if (key != GLUT_KEY_F1) {
        onExplainSpecialKey(key, x, y);
        return;
    }
    if (explainState.editing.entry.field >= 0) {
        return;  // no command while a field is open for typing
    }
    const int here = glutGetWindow();
    const int index = here == explainState.outsideWindow   ? 0
                      : here == explainState.numbersWindow ? 1
                      : here == explainState.clipWindow    ? 2
                                                           : -1;
    if (index < 0) {
        return;
    }
    explainState.keysShown[index] = !explainState.keysShown[index];
    glutPostRedisplay();
}

void drawKeyHelp(ExplainWindow window, int width, int height) {
    if (!explainState.keysShown[windowIndex(window)] || width < 1 || height < 1) {
        return;
    }
    const KeyHelpText& help = keyHelpText(window);
    int longest = 0;
    for (int i = 0; i < help.count; ++i) {
        longest = std::max(longest, static_cast<int>(std::strlen(help.lines[i])));
    }
    // The text's size where the longest line fits, else the largest smaller one where it does,
    // else the compact font; only whole rows.
    const int room = width - 2 * (PANEL_MARGIN + PANEL_PADDING);
    ExplainText font = explainText();
    while (font.step > 0 && longest * font.characterWidth > room) {
        font = explainTextAt(font.step - 1);
    }
    const bool normal = longest * font.characterWidth <= room;
    const int characterWidth = normal ? font.characterWidth : COMPACT_CHARACTER_WIDTH;
    const int lineHeight = normal ? font.lineHeight : COMPACT_LINE_HEIGHT;
    const int rows =
        std::clamp((height - 2 * (PANEL_MARGIN + PANEL_PADDING)) / lineHeight, 0, help.count);
    const int panelRight =
        std::min(width - PANEL_MARGIN, PANEL_MARGIN + 2 * PANEL_PADDING + longest * characterWidth);
    const int panelBottom =
        std::max(PANEL_MARGIN, height - PANEL_MARGIN - 2 * PANEL_PADDING - rows * lineHeight);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    {  // the window's pixels
        glLoadIdentity();
        glViewport(0, 0, width, height);
        glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        {  // no placement
            glLoadIdentity();
            const int scale = textoverlayTextScale();
            textoverlaySetTextScale(font.scale);
            glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
            {  // a translucent panel, flat colours, over everything
                glDisable(GL_LIGHTING);
                glDisable(GL_DEPTH_TEST);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glColor4fv(panelColour);
                glRecti(PANEL_MARGIN, panelBottom, panelRight, height - PANEL_MARGIN);
                glDisable(GL_BLEND);
                const int left = PANEL_MARGIN + PANEL_PADDING;
                for (int row = 0; row < rows; ++row) {
                    glColor4fv(row == 0 ? headingColour : textColour);
                    const char* line = help.lines[row];
                    const int top = PANEL_MARGIN + PANEL_PADDING + row * lineHeight;
                    if (normal) {
                        textoverlayDrawAt(static_cast<float>(left), static_cast<float>(top),
                                          font.font, "%s", line);
                    } else {
                        drawCompactText(static_cast<float>(left),
                                        static_cast<float>(height - top - lineHeight), 0, line,
                                        static_cast<int>(std::strlen(line)));
                    }
                }
            }
            glPopAttrib();  // lighting, depth test, blending and colour as they were
            textoverlaySetTextScale(scale);
        }
        glPopMatrix();  // the view's own placement
        glMatrixMode(GL_PROJECTION);
    }
    glPopMatrix();  // the view's own projection
    glMatrixMode(GL_MODELVIEW);
}
