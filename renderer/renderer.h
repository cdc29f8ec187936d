// The one drawing layer every window of the viewer draws through: lines with a colour per
// vertex, lines lit by one directional light, points, dashed lines, filled rectangles and
// quads, the depth test, user clip planes, blending, viewports, the scissor and the clear; the
// matrices kept on the CPU; text through the overlay.
//
// Two backends give these calls one meaning:
// - Fixed: OpenGL 1.x. Each call issues the fixed-function call it is named after (glBegin,
//   glLineStipple, glPushAttrib, the matrix stacks, glutWireCube ...), so a frame drawn through
//   it is the frame OpenGL 1.x draws from those calls, pixel for pixel.
// - Shaders: OpenGL ES 3.0, OpenGL 3.3 core and WebGL 2. One small program draws every
//   primitive from a vertex store filled between rendererBegin and rendererEnd; lighting is
//   computed per vertex as the fixed pipeline does, clip planes by distance and discard, dashes
//   by the distance along the line in pixels. Text goes through the overlay's glyph textures.
//
// A Renderer belongs to one context (one window): create it with that context current, and
// make that context current before every call. Every routine leaves the model-view matrix
// selected unless it is rendererMatrixMode itself.
#pragma once

#include <cstdint>

enum class RendererBackend { Fixed, Shaders };

// What rendererBegin starts, as glBegin's modes of the same names.
enum class RenderPrimitive { Points, Lines, LineLoop, LineStrip, Triangles, Quads };

enum class RenderMatrix { ModelView, Projection };

// What rendererEnable switches, as glEnable's capabilities of the same names; the clip planes
// are ClipPlane0 + i.
enum class RenderCapability {
    Lighting,
    DepthTest,
    LineStipple,
    Blend,
    ScissorTest,
    Light0,     // the one light
    Normalize,  // normals scaled back to unit length after the model-view matrix
    ClipPlane0,
};
inline constexpr int RENDER_CLIP_PLANE_COUNT = 6;
// Clip plane `index`'s capability.
constexpr RenderCapability clipPlaneCapability(int index) {
    return static_cast<RenderCapability>(static_cast<int>(RenderCapability::ClipPlane0) + index);
}

// The parts of the state rendererPushState saves, as glPushAttrib's groups of the same names
// (combined with |).
inline constexpr unsigned RENDER_CURRENT_BIT = 1u;        // colour and normal
inline constexpr unsigned RENDER_ENABLE_BIT = 2u;         // every RenderCapability
inline constexpr unsigned RENDER_LIGHTING_BIT = 4u;       // light, material, model ambient
inline constexpr unsigned RENDER_COLOUR_BUFFER_BIT = 8u;  // blend function and colour
inline constexpr unsigned RENDER_DEPTH_BUFFER_BIT = 16u;  // depth writes
inline constexpr unsigned RENDER_POINT_BIT = 32u;         // point size
inline constexpr unsigned RENDER_SCISSOR_BIT = 64u;       // scissor box
inline constexpr unsigned RENDER_LINE_BIT = 128u;         // stipple pattern

// How many matrices each stack holds, as OpenGL's model-view stack at least does, and how many
// rendererPushState may be open at once. The program's own nesting is fixed and far below.
inline constexpr int RENDER_MATRIX_STACK_DEPTH = 32;
inline constexpr int RENDER_STATE_STACK_DEPTH = 16;

// Light and material, as the fixed pipeline keeps them (OpenGL's defaults). The light's
// position is kept in eye coordinates, as rendererLightPosition turned it.
struct RenderLighting {
    float lightPosition[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float lightAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float lightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float modelAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float materialAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float materialDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
};

// The state rendererPushState saves and rendererPopState brings back (all of it in the
// shader backend; the fixed backend leaves that to glPushAttrib).
struct RenderState {
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float normal[3] = {0.0f, 0.0f, 1.0f};
    bool enabled[7 + RENDER_CLIP_PLANE_COUNT] = {};  // by RenderCapability
    RenderLighting lighting{};
    double clipPlanes[RENDER_CLIP_PLANE_COUNT][4] = {};  // in eye coordinates
    int stippleFactor = 1;
    std::uint16_t stipplePattern = 0xFFFF;
    bool blendConstantAlpha = false;  // else source alpha
    float blendAlpha = 0.0f;          // the constant alpha
    bool depthWrites = true;
    float pointSize = 1.0f;
    int scissor[4] = {0, 0, 0, 0};
};

// A matrix stack on the CPU, column-major as OpenGL returns them: in double, as the calls
// give them, and in single precision as OpenGL's own pipeline (Mesa's) computes them, the
// matrices the shader backend draws with so that its pixels follow the fixed backend's.
struct RenderMatrixStack {
    double matrices[RENDER_MATRIX_STACK_DEPTH][16] = {};
    float single[RENDER_MATRIX_STACK_DEPTH][16] = {};
    int top = 0;
};

struct ShaderBackendRecord;  // the shader backend's GL objects and vertex store

// One context's renderer.
struct Renderer {
    RendererBackend backend = RendererBackend::Fixed;
    RenderMatrix matrixMode = RenderMatrix::ModelView;
    RenderMatrixStack modelView{};
    RenderMatrixStack projection{};
    RenderState state{};
    RenderState saved[RENDER_STATE_STACK_DEPTH] = {};
    unsigned savedBits[RENDER_STATE_STACK_DEPTH] = {};
    int savedCount = 0;
    int viewport[4] = {0, 0, 0, 0};
    float clearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float windowPosition[2] = {0.0f, 0.0f};  // where rendererWindowBitmaps draws next
    RenderPrimitive primitive = RenderPrimitive::Lines;
    bool inPrimitive = false;
    ShaderBackendRecord* shaders = nullptr;  // made by rendererStart, only for Shaders
};

// Start and end

// Readies the renderer of the current context: the matrices are identities and the state is
// OpenGL's initial one. The shader backend builds its program and vertex store here, once.
// False, with a line on standard error, when the backend cannot run in this context (or was
// not built in). A renderer started before, whose window (and context) is gone, is started
// afresh: what it held is freed first.
bool rendererStart(Renderer& renderer, RendererBackend backend);
// Frees what rendererStart made; the context must be current.
void rendererStop(Renderer& renderer);
// Whether this build has the backend.
bool rendererHasBackend(RendererBackend backend);
// The backend a name means ("fixed" or "shaders"); false for any other name.
bool rendererBackendNamed(const char* name, RendererBackend& backend);

// Window and frame

void rendererViewport(Renderer& renderer, int x, int y, int width, int height);
void rendererScissor(Renderer& renderer, int x, int y, int width, int height);
void rendererClearColour(Renderer& renderer, float red, float green, float blue, float alpha);
void rendererClear(Renderer& renderer, bool colour, bool depth);
// Hands the frame to the driver (glFlush) and returns the first error OpenGL noted since the
// last call, 0 for none.
void rendererFlush(Renderer& renderer);
int rendererError(Renderer& renderer);
// The bits of the current drawable's depth buffer.
int rendererDepthBits(Renderer& renderer);

// Matrices

void rendererMatrixMode(Renderer& renderer, RenderMatrix matrix);
void rendererLoadIdentity(Renderer& renderer);
void rendererLoadMatrix(Renderer& renderer, const double matrix[16]);
void rendererMultMatrix(Renderer& renderer, const double matrix[16]);
void rendererPushMatrix(Renderer& renderer);
void rendererPopMatrix(Renderer& renderer);
void rendererTranslate(Renderer& renderer, double x, double y, double z);
void rendererRotate(Renderer& renderer, double degrees, double x, double y, double z);
void rendererScale(Renderer& renderer, double x, double y, double z);
void rendererOrtho(Renderer& renderer, double left, double right, double bottom, double top,
                   double zNear, double zFar);
void rendererFrustum(Renderer& renderer, double left, double right, double bottom, double top,
                     double zNear, double zFar);
void rendererPerspective(Renderer& renderer, double fieldOfView, double aspect, double zNear,
                         double zFar);
void rendererLookAt(Renderer& renderer, const double eye[3], const double centre[3],
                    const double up[3]);
// The current matrix of a stack, as glGetDoublev gives it (the fixed backend asks OpenGL, so
// the values are those it draws with), and the viewport.
void rendererGetMatrix(const Renderer& renderer, RenderMatrix matrix, double out[16]);
void rendererGetViewport(const Renderer& renderer, int out[4]);

// State

void rendererEnable(Renderer& renderer, RenderCapability capability, bool on);
bool rendererEnabled(const Renderer& renderer, RenderCapability capability);
void rendererPushState(Renderer& renderer, unsigned bits);
void rendererPopState(Renderer& renderer);
void rendererColour(Renderer& renderer, const float rgba[4]);
void rendererNormal(Renderer& renderer, double x, double y, double z);
// The light's position or direction (w = 0), turned by the current model-view matrix.
void rendererLightPosition(Renderer& renderer, const float position[4]);
void rendererMaterialAmbient(Renderer& renderer, const float rgba[4]);
void rendererMaterialDiffuse(Renderer& renderer, const float rgba[4]);
void rendererModelAmbient(Renderer& renderer, const float rgba[4]);
void rendererLineStipple(Renderer& renderer, int factor, std::uint16_t pattern);
// Blending, while enabled: by the source's alpha, or by a constant alpha for every source.
void rendererBlendSourceAlpha(Renderer& renderer);
void rendererBlendConstantAlpha(Renderer& renderer, float alpha);
void rendererDepthWrites(Renderer& renderer, bool on);
void rendererPointSize(Renderer& renderer, float size);
// Clip plane `index`: the points with a x + b y + c z + d >= 0 stay, the plane given in the
// current model-view's coordinates.
void rendererClipPlane(Renderer& renderer, int index, const double plane[4]);

// Drawing

void rendererBegin(Renderer& renderer, RenderPrimitive primitive);
void rendererVertex(Renderer& renderer, double x, double y, double z);
void rendererVertex4(Renderer& renderer, double x, double y, double z, double w);
void rendererEnd(Renderer& renderer);
// A filled rectangle in the plane z = 0, as glRect.
void rendererRect(Renderer& renderer, double x0, double y0, double x1, double y1);
// The wire cube and teapot of the model table, as glutWireCube and glutWireTeapot draw them:
// each face's edges with its normal.
void rendererWireCube(Renderer& renderer, double edge);
void rendererWireTeapot(Renderer& renderer, double size);
// One-bit pictures 8 pixels wide and `rows` high (a byte a row, the bottom row first), drawn in
// the current colour side by side from the window position (x, y), `advance` pixels apart, as
// glWindowPos and glBitmap draw them.
void rendererWindowBitmaps(Renderer& renderer, float x, float y, int rows, float advance,
                           const unsigned char* const pictures[], int count);

// Text

// Sets the overlay's anchor at a point of the model, with this renderer's matrices and current
// colour (the fixed backend leaves both to OpenGL's current ones, as the overlay reads them).
void rendererTextAnchor(Renderer& renderer, double x, double y, double z);
// Gives the overlay the current colour for outputs at window positions (textoverlayDrawAt).
void rendererTextColour(Renderer& renderer);
