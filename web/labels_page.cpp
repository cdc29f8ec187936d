// The text overlay in a web page: a WebGL 2 context on the page's canvas, the built-in fonts'
// labels drawn at window pixels and at anchored points of a pixel frame, and `[` and `]`
// making the text smaller and larger. After each frame the page says it is ready: the title
// becomes "ready <frame> scale <scale>" and a "labels-frame" event goes to the window, so that
// whoever watches the page (a person, or the web test) knows the picture is there.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <GLES3/gl3.h>

#include <textoverlay/textoverlay.h>

namespace {

// What the page shows and how: the canvas's size, the text scale and the frames drawn.
struct Page {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    int width = 320;
    int height = 200;
    int scale = 1;
    int frames = 0;
};

Page page;

// The labels: a white "x" with its top left corner at window pixel (10, 10), counted from the
// top left; a yellow "y" starting at the anchor (200, 100) and a cyan "z" ending at the anchor
// (100, 60) and a magenta "x" centred on the anchor (250, 150) of a pixel frame whose origin is
// the bottom left corner.
constexpr float DRAW_AT[2] = {10.0f, 10.0f};
constexpr float START_ANCHOR[2] = {200.0f, 100.0f};
constexpr float END_ANCHOR[2] = {100.0f, 60.0f};
constexpr float CENTRE_ANCHOR[2] = {250.0f, 150.0f};
constexpr float WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float YELLOW[4] = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr float CYAN[4] = {0.0f, 1.0f, 1.0f, 1.0f};
constexpr float MAGENTA[4] = {1.0f, 0.0f, 1.0f, 1.0f};
constexpr int ALIGN_CENTRE = 0;
constexpr int ALIGN_END = 1;
constexpr int ALIGN_START = 2;

// glOrtho(0, width, 0, height, -1, 1), column-major: one unit of the frame is one pixel.
void pixelFrame(float projection[16], int width, int height) {
    for (int i = 0; i < 16; ++i) {
        projection[i] = 0.0f;
    }
    projection[0] = 2.0f / static_cast<float>(width);
    projection[5] = 2.0f / static_cast<float>(height);
    projection[10] = -1.0f;
    projection[12] = -1.0f;
    projection[13] = -1.0f;
    projection[15] = 1.0f;
}

// Tells the page the frame is drawn, or why a label was not.
EM_JS(void, reportFrameToPage, (int frame, int scale, const char* errorText), {
    const error = UTF8ToString(errorText);
    window.labelsFrame = {frame : frame, scale : scale, error : error};
    document.title = error.length > 0 ? 'error ' + error : 'ready ' + frame + ' scale ' + scale;
    window.dispatchEvent(new CustomEvent('labels-frame', {detail : window.labelsFrame}));
});

void reportFrame(const char* error) {
    reportFrameToPage(page.frames, page.scale, error);
}

// Draws the labels on a black canvas and reports the frame.
void drawFrame() {
    glViewport(0, 0, page.width, page.height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projection[16];
    pixelFrame(projection, page.width, page.height);
    textoverlaySetMatrices(IDENTITY, projection);
    textoverlaySetTextScale(page.scale);

    textoverlaySetColour(WHITE);
    textoverlayDrawAt(DRAW_AT[0], DRAW_AT[1], TEXTOVERLAY_FONT_NORMAL, "x");
    const char* error = textoverlayLastError();

    textoverlaySetColour(YELLOW);
    textoverlaySetAnchor(START_ANCHOR[0], START_ANCHOR[1], 0.0f);
    textoverlaySetAlignment(ALIGN_START);
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "y");
    if (*error == '\0') {
        error = textoverlayLastError();
    }

    textoverlaySetColour(CYAN);
    textoverlaySetAnchor(END_ANCHOR[0], END_ANCHOR[1], 0.0f);
    textoverlaySetAlignment(ALIGN_END);
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "z");
    if (*error == '\0') {
        error = textoverlayLastError();
    }

    textoverlaySetColour(MAGENTA);
    textoverlaySetAnchor(CENTRE_ANCHOR[0], CENTRE_ANCHOR[1], 0.0f);
    textoverlaySetAlignment(ALIGN_CENTRE);
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "x");
    if (*error == '\0') {
        error = textoverlayLastError();
    }

    ++page.frames;
    reportFrame(error);
}

// `]` makes the text a step larger and `[` a step smaller, within the library's 1 to 4.
EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    int scale = page.scale;
    if (event->key[0] == ']' && event->key[1] == '\0') {
        scale = scale < 4 ? scale + 1 : 4;
    } else if (event->key[0] == '[' && event->key[1] == '\0') {
        scale = scale > 1 ? scale - 1 : 1;
    } else {
        return EM_FALSE;
    }
    if (scale != page.scale) {
        page.scale = scale;
        drawFrame();
    }
    return EM_TRUE;
}

}  // namespace

int main() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.preserveDrawingBuffer = EM_TRUE;  // the picture stays readable after the frame
    page.context = emscripten_webgl_create_context("#canvas", &attributes);
    if (page.context <= 0) {
        reportFrame("no WebGL 2 context");
        return 0;
    }
    emscripten_webgl_make_context_current(page.context);
    emscripten_set_canvas_element_size("#canvas", page.width, page.height);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKeyDown);
    drawFrame();
    return 0;
}
