// The shader backend: OpenGL ES 3.0, OpenGL 3.3 core and WebGL 2. One program draws every
// primitive the renderer is given (with a plainer fragment shader where nothing is cut or
// dashed), from a vertex store made once in start: the vertices of a
// rendererBegin ... rendererEnd gather there (quads as two triangles, a loop as a strip closed
// by its first vertex) and go to the renderer in one draw, or in several when the store fills.
// The fixed pipeline's work is redone where it differs from a plain shaded line: lighting per
// vertex from the record's light and material, user clip planes as distances the fragments are
// discarded below, dashes counted in pixels along the line's major window axis from each
// segment's start, which the CPU works out from the renderer's matrices and viewport. Every
// draw first sets the OpenGL state the record holds, so nothing a caller or the text overlay
// changed in between leaks into it.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "clipmath/clip_math.h"
#include "geometry/geometry.h"
#include "renderer/src/backends.h"
#include "renderer/src/single_matrix.h"
#include "textoverlay/textoverlay.h"

namespace {

// A vertex as the program reads it: the position as given (x, y, z, w), the colour current at
// it, the normal current at it, and for a dashed line the segment that ends at it (flat, as the
// last vertex of a segment provokes): the start's window x and y and the pixels of the pattern
// used before that segment, and its direction in the window, one pixel along the major axis
// (none where nothing of the segment is drawn).
struct StoredVertex {
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float normal[3] = {0.0f, 0.0f, 1.0f};
    float segment[3] = {0.0f, 0.0f, 0.0f};
    float direction[2] = {0.0f, 0.0f};
};

// How many vertices one draw takes at most: a primitive with more is drawn in parts.
constexpr int VERTEX_CAPACITY = 16384;

enum Attribute : GLuint { POSITION, COLOUR, NORMAL, SEGMENT, DIRECTION };

// Where the program's uniforms are.
struct UniformLocations {
    GLint modelViewProjection = -1;
    GLint modelView = -1;
    GLint normalMatrix = -1;
    GLint lighting = -1;
    GLint lightOn = -1;
    GLint normalizeNormals = -1;
    GLint lightPosition = -1;
    GLint sceneColour = -1;
    GLint ambientProduct = -1;
    GLint diffuseProduct = -1;
    GLint diffuseAlpha = -1;
    GLint clipPlanes = -1;
    GLint clipMask = -1;
    GLint pointSize = -1;
    GLint lines = -1;
    GLint dashed = -1;
    GLint dashPattern = -1;
    GLint dashFactor = -1;
    GLint steady = -1;
    GLint steadyColour = -1;
};

}  // namespace

// The backend's GL objects, the vertex store and the primitive being gathered into it.
struct ShaderBackendRecord {
    GLuint program = 0;
    GLuint plainProgram = 0;  // with the plain fragment shader
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    UniformLocations uniforms{};
    UniformLocations plainUniforms{};
    bool es = false;
    GLint maxViewport[2] = {1, 1};
    // The primitive being gathered: its kind, whether it is drawn in window pixels (bitmaps)
    // and dashed, how many vertices it was given, the loop's first vertex and the quad's first
    // three, the matrices' product (as drawn, and for dashes in double), the last vertex and
    // the pixels of the pattern used so far.
    RenderPrimitive primitive = RenderPrimitive::Points;
    bool windowPixels = false;
    bool lines = false;  // followed through the window, each vertex marking its segment
    bool dashed = false;
    // Strips and loops gathered as separate segments, each vertex after the first with the one
    // before it, so that the primitives of one call (the cube's faces, the teapot's curves) go
    // to OpenGL together in one draw of lines; the call draws the store when it is done.
    bool segments = false;
    int given = 0;
    StoredVertex previous{};
    StoredVertex first{};
    StoredVertex quad[3] = {};
    float singleModelViewProjection[16] = {};
    double modelViewProjection[16] = {};
    StoredVertex last{};
    double dashPixels = 0.0;
    int count = 0;
    StoredVertex store[VERTEX_CAPACITY] = {};
    // The wire teapot at glutWireTeapot's size TEAPOT_SIZE, with its normals.
    ModelPoint teapot[TEAPOT_VERTEX_COUNT] = {};
    ModelPoint teapotNormal[TEAPOT_VERTEX_COUNT] = {};
};

namespace shader_backend {

namespace {

// The shaders. Lighting is the fixed pipeline's for one light with no specular part and no
// emission: the scene's colour (model ambient times material ambient) and, while the light is
// on, its ambient product and the diffuse product times the cosine to the light, clamped, with
// the material's diffuse alpha. A clip plane's distance below 0 discards the fragment; a dashed
// line's fragment finds its pixel along the major axis from the segment's start and is discarded
// where the pattern's bit is 0, as glLineStipple counts. Unlit lines whose vertices all carry
// the same colour give their fragments that colour as it is (`steady`), as the fixed pipeline
// draws them: interpolated with the correction for perspective, a constant comes out a rounding
// off itself, enough to turn a channel at a half step (the grid's grey, 0.5 of 255) to the next
// value. Filled primitives keep the interpolated colour, as the fixed pipeline's do.
constexpr const char* VERTEX_BODY = R"(
in vec4 position;
in vec4 colour;
in vec3 normal;
in vec3 segment;
in vec2 direction;
uniform mat4 modelViewProjection;
uniform mat4 modelView;
uniform mat3 normalMatrix;
uniform bool lighting;
uniform bool lightOn;
uniform bool normalizeNormals;
uniform vec4 lightPosition;
uniform vec3 sceneColour;
uniform vec3 ambientProduct;
uniform vec3 diffuseProduct;
uniform float diffuseAlpha;
uniform vec4 clipPlanes[6];
uniform int clipMask;
uniform float pointSize;
out vec4 vertexColour;
out vec4 dashColour;
out float dashW;
out vec3 clipLow;
out vec3 clipHigh;
flat out vec3 dashSegment;
flat out vec2 dashDirection;
float planeDistance(int plane, vec4 eye) {
    return (clipMask & (1 << plane)) != 0 ? dot(clipPlanes[plane], eye) : 1.0;
}
void main() {
    vec4 eye = modelView * position;
    if (lighting) {
        vec3 n = normalMatrix * normal;
        if (normalizeNormals) {
            n = normalize(n);
        }
        vec3 toLight = lightPosition.w == 0.0 ? lightPosition.xyz
                                              : lightPosition.xyz / lightPosition.w - eye.xyz / eye.w;
        float facing = max(dot(n, normalize(toLight)), 0.0);
        vec3 lit = lightOn ? ambientProduct + facing * diffuseProduct : vec3(0.0);
        vertexColour = vec4(clamp(sceneColour + lit, 0.0, 1.0), clamp(diffuseAlpha, 0.0, 1.0));
    } else {
        vertexColour = clamp(colour, 0.0, 1.0);
    }
    clipLow = vec3(planeDistance(0, eye), planeDistance(1, eye), planeDistance(2, eye));
    clipHigh = vec3(planeDistance(3, eye), planeDistance(4, eye), planeDistance(5, eye));
    dashSegment = segment;
    dashDirection = direction;
    gl_PointSize = pointSize;
    // Column by column, each a product added to the sum so far, as the fixed pipeline's
    // vertex program moves a position, so that the sums round alike.
    vec4 clip = modelViewProjection[0] * position.x;
    clip = modelViewProjection[1] * position.y + clip;
    clip = modelViewProjection[2] * position.z + clip;
    gl_Position = modelViewProjection[3] * position.w + clip;
    dashColour = vertexColour * gl_Position.w;
    dashW = gl_Position.w;
}
)";
constexpr const char* FRAGMENT_BODY = R"(
in vec4 vertexColour;
in vec4 dashColour;
in float dashW;
in vec3 clipLow;
in vec3 clipHigh;
flat in vec3 dashSegment;
flat in vec2 dashDirection;
uniform bool lines;
uniform bool dashed;
uniform bool steady;
uniform vec4 steadyColour;
uniform int dashPattern;
uniform int dashFactor;
out vec4 fragmentColour;
void main() {
    vec3 lowAcross = dFdx(clipLow);
    vec3 lowUp = dFdy(clipLow);
    vec3 highAcross = dFdx(clipHigh);
    vec3 highUp = dFdy(clipHigh);
    // A line's pixel is drawn by the part of the line that leaves its diamond (the points
    // within half a pixel of its centre, counting both axes): from the centre's place along the
    // major axis, the line goes on by `exit`, where its distance along the major axis plus its
    // distance from the centre along the minor one comes to a half. Clip planes and dashes are
    // decided at that point, as OpenGL cuts the line there before it draws the pieces.
    vec2 toExit = vec2(0.0);
    float along = 0.0;
    float exit = 0.0;
    if (lines && dashDirection != vec2(0.0)) {
        vec2 fromStart = gl_FragCoord.xy - dashSegment.xy;
        bool xMajor = abs(dashDirection.x) >= abs(dashDirection.y);
        along = xMajor ? fromStart.x * dashDirection.x : fromStart.y * dashDirection.y;
        float slope = xMajor ? dashDirection.y : dashDirection.x;
        float off = along * slope - (xMajor ? fromStart.y : fromStart.x);
        exit = (0.5 - off) / max(1.0 + slope, 1e-6);
        if (off + slope * exit < 0.0) {
            exit = (0.5 + off) / max(1.0 - slope, 1e-6);
        }
        float minor = off + slope * exit;
        toExit = xMajor ? vec2(exit * dashDirection.x, minor) : vec2(minor, exit * dashDirection.y);
    }
    vec3 low = clipLow + lowAcross * toExit.x + lowUp * toExit.y;
    vec3 high = clipHigh + highAcross * toExit.x + highUp * toExit.y;
    if (any(lessThan(low, vec3(0.0))) || any(lessThan(high, vec3(0.0)))) {
        discard;
    }
    if (dashed) {
        int dashIndex = int(dashSegment.z + floor(along + exit));
        if (((dashPattern >> ((dashIndex / dashFactor) % 16)) & 1) == 0) {
            discard;
        }
        // OpenGL cuts a dashed line into its dashes, whose ends take colours interpolated
        // linearly in the window: the colour without the correction for perspective (the
        // quotient of the two corrected values is the window-linear one).
        fragmentColour = steady ? steadyColour : dashColour / dashW;
        return;
    }
    fragmentColour = steady ? steadyColour : vertexColour;
}
)";
// The fragment shader of the draws that no clip plane cuts and that are not dashed: there the
// full one keeps every fragment with its colour, which this one gives without the derivatives
// and the discard, and so lets the driver test depth before shading.
constexpr const char* PLAIN_FRAGMENT_BODY = R"(
in vec4 vertexColour;
uniform bool steady;
uniform vec4 steadyColour;
out vec4 fragmentColour;
void main() {
    fragmentColour = steady ? steadyColour : vertexColour;
}
)";
constexpr const char* ES_HEADER = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
constexpr const char* DESKTOP_HEADER = "#version 330 core\n";

GLuint compileShader(GLenum type, const char* header, const char* body) {
    const GLuint shader = glCreateShader(type);
    const char* sources[2] = {header, body};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        char log[512] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "toravel-viewer: the renderer's shader does not compile: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Builds a program of the vertex shader and `fragmentBody` with the attributes at their fixed
// places; 0 if the context refuses it.
GLuint buildProgram(const char* header, const char* fragmentBody) {
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, header, VERTEX_BODY);
    const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, header, fragmentBody);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glBindAttribLocation(program, POSITION, "position");
        glBindAttribLocation(program, COLOUR, "colour");
        glBindAttribLocation(program, NORMAL, "normal");
        glBindAttribLocation(program, SEGMENT, "segment");
        glBindAttribLocation(program, DIRECTION, "direction");
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vertex != 0) {
        glDeleteShader(vertex);
    }
    if (fragment != 0) {
        glDeleteShader(fragment);
    }
    return program;
}

void findUniforms(GLuint program, UniformLocations& u) {
    u.modelViewProjection = glGetUniformLocation(program, "modelViewProjection");
    u.modelView = glGetUniformLocation(program, "modelView");
    u.normalMatrix = glGetUniformLocation(program, "normalMatrix");
    u.lighting = glGetUniformLocation(program, "lighting");
    u.lightOn = glGetUniformLocation(program, "lightOn");
    u.normalizeNormals = glGetUniformLocation(program, "normalizeNormals");
    u.lightPosition = glGetUniformLocation(program, "lightPosition");
    u.sceneColour = glGetUniformLocation(program, "sceneColour");
    u.ambientProduct = glGetUniformLocation(program, "ambientProduct");
    u.diffuseProduct = glGetUniformLocation(program, "diffuseProduct");
    u.diffuseAlpha = glGetUniformLocation(program, "diffuseAlpha");
    u.clipPlanes = glGetUniformLocation(program, "clipPlanes");
    u.clipMask = glGetUniformLocation(program, "clipMask");
    u.pointSize = glGetUniformLocation(program, "pointSize");
    u.lines = glGetUniformLocation(program, "lines");
    u.dashed = glGetUniformLocation(program, "dashed");
    u.dashPattern = glGetUniformLocation(program, "dashPattern");
    u.dashFactor = glGetUniformLocation(program, "dashFactor");
    u.steady = glGetUniformLocation(program, "steady");
    u.steadyColour = glGetUniformLocation(program, "steadyColour");
}

bool isOn(const Renderer& renderer, RenderCapability capability) {
    return renderer.state.enabled[static_cast<int>(capability)];
}

void setCapability(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// The OpenGL state the record holds: viewport, scissor, depth test and writes, blending and the
// clear colour. Sizes below 0 would make the calls invalid: they are given as 0.
void applyState(const Renderer& renderer) {
    const int* v = renderer.viewport;
    glViewport(v[0], v[1], std::max(0, v[2]), std::max(0, v[3]));
    const int* s = renderer.state.scissor;
    glScissor(s[0], s[1], std::max(0, s[2]), std::max(0, s[3]));
    setCapability(GL_SCISSOR_TEST, isOn(renderer, RenderCapability::ScissorTest));
    setCapability(GL_DEPTH_TEST, isOn(renderer, RenderCapability::DepthTest));
    glDepthFunc(GL_LESS);
    glDepthMask(renderer.state.depthWrites ? GL_TRUE : GL_FALSE);
    setCapability(GL_BLEND, isOn(renderer, RenderCapability::Blend));
    if (renderer.state.blendConstantAlpha) {
        glBlendColor(0.0f, 0.0f, 0.0f, renderer.state.blendAlpha);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    const float* c = renderer.clearColour;
    glClearColor(c[0], c[1], c[2], c[3]);
}

void toFloats(const double* from, int count, float* to) {
    for (int i = 0; i < count; ++i) {
        to[i] = static_cast<float>(from[i]);
    }
}

// The product of the renderer's projection and model-view matrices, formed as OpenGL's
// pipeline forms the one matrix it moves positions by: the single-precision copies multiplied
// in float.
void modelViewProjection(const Renderer& renderer, float out[16]) {
    singleMultiply(renderer.projection.single[renderer.projection.top],
                   renderer.modelView.single[renderer.modelView.top], out);
}

// The matrix normals are turned by: the upper 3 by 3 of the model-view's inverse, transposed
// (column-major), as the fixed pipeline takes it; the identity where there is no inverse.
void normalMatrix(const float modelView[16], float out[9]) {
    double matrix[16];
    std::copy(modelView, modelView + 16, matrix);
    double inverse[16];
    if (!invertMatrix(matrix, inverse)) {
        identityMatrix(inverse);
    }
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            out[3 * column + row] = static_cast<float>(inverse[4 * row + column]);
        }
    }
}

// The uniforms of a draw of the renderer's own primitives: its matrices, light, clip planes,
// dashes and point size.
void setModelUniforms(const Renderer& renderer, const ShaderBackendRecord& record,
                      const UniformLocations& u) {
    const float* modelView = renderer.modelView.single[renderer.modelView.top];
    glUniformMatrix4fv(u.modelViewProjection, 1, GL_FALSE, record.singleModelViewProjection);
    glUniformMatrix4fv(u.modelView, 1, GL_FALSE, modelView);
    float normals[9];
    normalMatrix(modelView, normals);
    glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, normals);

    const RenderLighting& light = renderer.state.lighting;
    glUniform1i(u.lighting, isOn(renderer, RenderCapability::Lighting) ? 1 : 0);
    glUniform1i(u.lightOn, isOn(renderer, RenderCapability::Light0) ? 1 : 0);
    glUniform1i(u.normalizeNormals, isOn(renderer, RenderCapability::Normalize) ? 1 : 0);
    glUniform4fv(u.lightPosition, 1, light.lightPosition);
    float scene[3];
    float ambient[3];
    float diffuse[3];
    for (int i = 0; i < 3; ++i) {
        scene[i] = light.modelAmbient[i] * light.materialAmbient[i];
        ambient[i] = light.lightAmbient[i] * light.materialAmbient[i];
        diffuse[i] = light.lightDiffuse[i] * light.materialDiffuse[i];
    }
    glUniform3fv(u.sceneColour, 1, scene);
    glUniform3fv(u.ambientProduct, 1, ambient);
    glUniform3fv(u.diffuseProduct, 1, diffuse);
    glUniform1f(u.diffuseAlpha, light.materialDiffuse[3]);

    float planes[RENDER_CLIP_PLANE_COUNT * 4];
    int mask = 0;
    for (int i = 0; i < RENDER_CLIP_PLANE_COUNT; ++i) {
        toFloats(renderer.state.clipPlanes[i], 4, &planes[4 * i]);
        mask |= isOn(renderer, clipPlaneCapability(i)) ? 1 << i : 0;
    }
    glUniform4fv(u.clipPlanes, RENDER_CLIP_PLANE_COUNT, planes);
    glUniform1i(u.clipMask, mask);
    glUniform1f(u.pointSize, std::max(1.0f, renderer.state.pointSize));
    glUniform1i(u.lines, record.lines ? 1 : 0);
    glUniform1i(u.dashed, record.dashed ? 1 : 0);
    glUniform1i(u.dashPattern, renderer.state.stipplePattern);
    glUniform1i(u.dashFactor, std::max(1, renderer.state.stippleFactor));
    // Unlit lines of one colour for the whole draw: their fragments take it as it is.
    const bool line = record.primitive == RenderPrimitive::Lines ||
                      record.primitive == RenderPrimitive::LineStrip ||
                      record.primitive == RenderPrimitive::LineLoop;
    bool steady = line && !isOn(renderer, RenderCapability::Lighting);
    const float* first = record.store[0].colour;
    for (int i = 1; steady && i < record.count; ++i) {
        steady = std::equal(first, first + 4, record.store[i].colour);
    }
    float colour[4];
    for (int i = 0; i < 4; ++i) {
        colour[i] = std::clamp(first[i], 0.0f, 1.0f);  // as the vertex shader clamps it
    }
    glUniform1i(u.steady, steady ? 1 : 0);
    glUniform4fv(u.steadyColour, 1, colour);
}

// The uniforms of a draw in window pixels: the vertices are already in clip coordinates over
// the largest viewport, unlit, unclipped, undashed, one pixel each.
void setWindowUniforms(const UniformLocations& u) {
    float identity[16] = {};
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    glUniformMatrix4fv(u.modelViewProjection, 1, GL_FALSE, identity);
    glUniformMatrix4fv(u.modelView, 1, GL_FALSE, identity);
    glUniform1i(u.lighting, 0);
    glUniform1i(u.clipMask, 0);
    glUniform1f(u.pointSize, 1.0f);
    glUniform1i(u.lines, 0);
    glUniform1i(u.dashed, 0);
    glUniform1i(u.steady, 0);
}

GLenum drawMode(RenderPrimitive primitive) {
    switch (primitive) {
        case RenderPrimitive::Points:
            return GL_POINTS;
        case RenderPrimitive::Lines:
            return GL_LINES;
        case RenderPrimitive::LineLoop:  // drawn as a strip closed by its first vertex
        case RenderPrimitive::LineStrip:
            return GL_LINE_STRIP;
        case RenderPrimitive::Triangles:
        case RenderPrimitive::Quads:  // drawn as two triangles each
            return GL_TRIANGLES;
    }
    return GL_POINTS;
}

// Draws what the store holds and empties it.
void drawStore(const Renderer& renderer, ShaderBackendRecord& record) {
    const RenderPrimitive drawn = record.segments ? RenderPrimitive::Lines : record.primitive;
    if (record.count == 0) {
        return;
    }
    applyState(renderer);
    // The plain program where the full one would keep every fragment: window pixels, and the
    // model's draws that are neither followed through the window nor cut by a clip plane.
    bool cut = false;
    for (int i = 0; i < RENDER_CLIP_PLANE_COUNT; ++i) {
        cut = cut || isOn(renderer, clipPlaneCapability(i));
    }
    const bool plain = record.windowPixels || (!record.lines && !cut);
    const UniformLocations& uniforms = plain ? record.plainUniforms : record.uniforms;
    glUseProgram(plain ? record.plainProgram : record.program);
    glBindVertexArray(record.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, record.vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(record.count * sizeof(StoredVertex)), record.store);
    if (record.windowPixels) {
        glViewport(0, 0, record.maxViewport[0], record.maxViewport[1]);
        setWindowUniforms(uniforms);
    } else {
        setModelUniforms(renderer, record, uniforms);
    }
    glDrawArrays(drawMode(drawn), 0, record.count);
    if (record.windowPixels) {
        const int* v = renderer.viewport;
        glViewport(v[0], v[1], std::max(0, v[2]), std::max(0, v[3]));
    }
    record.count = 0;
}

// Makes room for `needed` more vertices, drawing what is there when they would not fit.
void makeRoom(const Renderer& renderer, ShaderBackendRecord& record, int needed) {
    if (record.count + needed > VERTEX_CAPACITY) {
        drawStore(renderer, record);
    }
}

void push(ShaderBackendRecord& record, const StoredVertex& vertex) {
    record.store[record.count++] = vertex;
}

// Starts gathering a primitive; one that goes on in the store of segments the one before left
// keeps what is there.
void beginPrimitive(const Renderer& renderer, ShaderBackendRecord& record,
                    RenderPrimitive primitive, bool windowPixels) {
    if (!record.segments) {
        record.count = 0;
    }
    record.primitive = primitive;
    record.windowPixels = windowPixels;
    // Lines are followed through the window where they are dashed or cut by a clip plane.
    const bool line = !windowPixels && (primitive == RenderPrimitive::Lines ||
                                        primitive == RenderPrimitive::LineStrip ||
                                        primitive == RenderPrimitive::LineLoop);
    bool cut = false;
    for (int i = 0; i < RENDER_CLIP_PLANE_COUNT; ++i) {
        cut = cut || isOn(renderer, clipPlaneCapability(i));
    }
    record.dashed = line && isOn(renderer, RenderCapability::LineStipple);
    record.lines = record.dashed || (line && cut);
    record.given = 0;
    record.dashPixels = 0.0;
    modelViewProjection(renderer, record.singleModelViewProjection);
    std::copy(record.singleModelViewProjection, record.singleModelViewProjection + 16,
              record.modelViewProjection);
}

Homogeneous homogeneous(const float position[4]) {
    return {position[0], position[1], position[2], position[3]};
}

// The window position of a point in clip coordinates in front of the eye.
void windowPosition(const Renderer& renderer, const Homogeneous& clip, double out[2]) {
    const int* v = renderer.viewport;
    out[0] = v[0] + (clip.x / clip.w + 1.0) * 0.5 * v[2];
    out[1] = v[1] + (clip.y / clip.w + 1.0) * 0.5 * v[3];
}

// Marks `vertex` as the end of a dashed segment: the part of the segment from `from` (object
// coordinates) to the vertex that the clip volume and the enabled clip planes keep, where
// OpenGL starts counting the pattern, `before` pixels of it used before. Returns the pixels the
// segment takes from the pattern: that part's length along its major window axis, rounded up;
// none when nothing of it is kept.
double markSegment(const Renderer& renderer, const ShaderBackendRecord& record, const float from[4],
                   StoredVertex& vertex, double before) {
    const Homogeneous a = homogeneous(from);
    const Homogeneous b = homogeneous(vertex.position);
    const Homogeneous clipA = transformPoint(record.modelViewProjection, a);
    const Homogeneous clipB = transformPoint(record.modelViewProjection, b);
    double first = 0.0;
    double last = 1.0;
    if (!insideClipVolume(clipA, clipB, first, last)) {
        return 0.0;
    }
    const double* modelView = renderer.modelView.matrices[renderer.modelView.top];
    const Homogeneous eyeA = transformPoint(modelView, a);
    const Homogeneous eyeB = transformPoint(modelView, b);
    for (int i = 0; i < RENDER_CLIP_PLANE_COUNT; ++i) {
        if (!isOn(renderer, clipPlaneCapability(i))) {
            continue;
        }
        const double* p = renderer.state.clipPlanes[i];
        const double at = p[0] * eyeA.x + p[1] * eyeA.y + p[2] * eyeA.z + p[3] * eyeA.w;
        const double bt = p[0] * eyeB.x + p[1] * eyeB.y + p[2] * eyeB.z + p[3] * eyeB.w;
        if (at < 0.0 && bt < 0.0) {
            return 0.0;
        }
        if (at < 0.0) {
            first = std::max(first, at / (at - bt));
        } else if (bt < 0.0) {
            last = std::min(last, at / (at - bt));
        }
    }
    if (first > last) {
        return 0.0;
    }
    double start[2];
    double end[2];
    windowPosition(renderer, pointBetween(clipA, clipB, first), start);
    windowPosition(renderer, pointBetween(clipA, clipB, last), end);
    vertex.segment[0] = static_cast<float>(start[0]);
    vertex.segment[1] = static_cast<float>(start[1]);
    vertex.segment[2] = static_cast<float>(before);
    const double major = std::max(std::fabs(end[0] - start[0]), std::fabs(end[1] - start[1]));
    if (major > 0.0) {
        vertex.direction[0] = static_cast<float>((end[0] - start[0]) / major);
        vertex.direction[1] = static_cast<float>((end[1] - start[1]) / major);
    }
    return std::ceil(major);
}

// Adds a vertex to the primitive being gathered.
void addVertex(const Renderer& renderer, ShaderBackendRecord& record, StoredVertex vertex) {
    const int index = record.given++;
    if (record.lines) {
        if (record.primitive == RenderPrimitive::Lines) {
            // Each segment of a list starts the pattern again.
            if (index % 2 == 1) {
                markSegment(renderer, record, record.last.position, vertex, 0.0);
            }
        } else if (index > 0) {
            record.dashPixels +=
                markSegment(renderer, record, record.last.position, vertex, record.dashPixels);
        }
        record.last = vertex;
    }
    switch (record.primitive) {
        case RenderPrimitive::Points:
            makeRoom(renderer, record, 1);
            push(record, vertex);
            break;
        case RenderPrimitive::Lines:
            if (index % 2 == 0) {
                makeRoom(renderer, record, 2);  // a segment's two ends go into one draw
            }
            push(record, vertex);
            break;
        case RenderPrimitive::LineLoop:
        case RenderPrimitive::LineStrip:
            if (index == 0) {
                record.first = vertex;
            }
            if (record.segments) {
                if (index > 0) {
                    makeRoom(renderer, record, 2);
                    push(record, record.previous);
                    push(record, vertex);
                }
                record.previous = vertex;
                break;
            }
            if (record.count == VERTEX_CAPACITY) {
                // The strip goes on from its last vertex in the next draw.
                const StoredVertex last = record.store[VERTEX_CAPACITY - 1];
                drawStore(renderer, record);
                push(record, last);
            }
            push(record, vertex);
            break;
        case RenderPrimitive::Triangles:
            if (index % 3 == 0) {
                makeRoom(renderer, record, 3);  // a triangle's three corners go into one draw
            }
            push(record, vertex);
            break;
        case RenderPrimitive::Quads:
            if (index % 4 < 3) {
                record.quad[index % 4] = vertex;
                break;
            }
            // Split as the fixed pipeline splits it, along the diagonal from the first vertex.
            makeRoom(renderer, record, 6);
            push(record, record.quad[0]);
            push(record, record.quad[1]);
            push(record, record.quad[2]);
            push(record, record.quad[0]);
            push(record, record.quad[2]);
            push(record, vertex);
            break;
    }
}

// Ends the primitive: closes a loop with its first vertex and draws what is left.
void endPrimitive(const Renderer& renderer, ShaderBackendRecord& record) {
    if (record.segments && record.primitive == RenderPrimitive::LineStrip) {
        record.given = 0;
        return;  // drawn with the call's other primitives
    }
    if (record.primitive == RenderPrimitive::LineLoop && record.given > 1) {
        StoredVertex closing = record.first;
        if (record.lines) {
            markSegment(renderer, record, record.last.position, closing, record.dashPixels);
        }
        if (record.segments) {
            makeRoom(renderer, record, 2);
            push(record, record.previous);
            push(record, closing);
            record.given = 0;
            return;  // drawn with the call's other primitives
        }
        if (record.count == VERTEX_CAPACITY) {
            const StoredVertex last = record.store[VERTEX_CAPACITY - 1];
            drawStore(renderer, record);
            push(record, last);
        }
        push(record, closing);
    }
    drawStore(renderer, record);
    record.given = 0;
}

StoredVertex modelVertex(const double position[4], const float colour[4], const float normal[3]) {
    StoredVertex vertex;
    toFloats(position, 4, vertex.position);
    std::copy(colour, colour + 4, vertex.colour);
    std::copy(normal, normal + 3, vertex.normal);
    return vertex;
}

}  // namespace

bool start(Renderer& renderer) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const bool es = version != nullptr && std::strncmp(version, "OpenGL ES", 9) == 0;
    const char* header = es ? ES_HEADER : DESKTOP_HEADER;
    const GLuint program = buildProgram(header, FRAGMENT_BODY);
    const GLuint plainProgram = program != 0 ? buildProgram(header, PLAIN_FRAGMENT_BODY) : 0;
    if (plainProgram == 0) {
        if (program != 0) {
            glDeleteProgram(program);
        }
        std::fprintf(stderr,
                     "toravel-viewer: the shader renderer cannot run in this context (OpenGL %s)\n",
                     version != nullptr ? version : "unknown");
        return false;
    }
    // The one allocation of the backend, of fixed size: the vertex store and the teapot.
    auto* record = new (std::nothrow) ShaderBackendRecord{};
    if (record == nullptr) {
        glDeleteProgram(program);
        glDeleteProgram(plainProgram);
        std::fprintf(stderr, "toravel-viewer: no memory for the shader renderer\n");
        return false;
    }
    renderer.shaders = record;
    record->es = es;
    record->program = program;
    record->plainProgram = plainProgram;
    findUniforms(program, record->uniforms);
    findUniforms(plainProgram, record->plainUniforms);
    glGenVertexArrays(1, &record->vertexArray);
    glBindVertexArray(record->vertexArray);
    glGenBuffers(1, &record->vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, record->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof record->store, nullptr, GL_STREAM_DRAW);
    constexpr auto STRIDE = static_cast<GLsizei>(sizeof(StoredVertex));
    const struct {
        Attribute attribute;
        GLint size;
        std::size_t offset;
    } layout[] = {{POSITION, 4, offsetof(StoredVertex, position)},
                  {COLOUR, 4, offsetof(StoredVertex, colour)},
                  {NORMAL, 3, offsetof(StoredVertex, normal)},
                  {SEGMENT, 3, offsetof(StoredVertex, segment)},
                  {DIRECTION, 2, offsetof(StoredVertex, direction)}};
    for (const auto& part : layout) {
        glVertexAttribPointer(part.attribute, part.size, GL_FLOAT, GL_FALSE, STRIDE,
                              reinterpret_cast<const void*>(part.offset));
        glEnableVertexAttribArray(part.attribute);
    }
#if !defined(__EMSCRIPTEN__)
    if (!es) {
        glEnable(GL_PROGRAM_POINT_SIZE);  // ES and WebGL always take gl_PointSize
    }
#endif
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, record->maxViewport);
    // The viewport and scissor box OpenGL starts with (the window's size), as the fixed
    // backend has them.
    glGetIntegerv(GL_VIEWPORT, renderer.viewport);
    glGetIntegerv(GL_SCISSOR_BOX, renderer.state.scissor);
    teapotPoints(record->teapot);
    teapotNormals(record->teapotNormal);
    applyState(renderer);
    return true;
}

void stop(Renderer& renderer) {
    ShaderBackendRecord* record = renderer.shaders;
    if (record == nullptr) {
        return;
    }
    glDeleteBuffers(1, &record->vertexBuffer);
    glDeleteVertexArrays(1, &record->vertexArray);
    glDeleteProgram(record->program);
    glDeleteProgram(record->plainProgram);
    delete record;
    renderer.shaders = nullptr;
}

void forget(Renderer& renderer) {
    delete renderer.shaders;
    renderer.shaders = nullptr;
}

void viewportChanged(Renderer& renderer) {
    if (renderer.shaders != nullptr) {
        applyState(renderer);
    }
}

void clear(Renderer& renderer, bool colour, bool depth) {
    applyState(renderer);
    const GLbitfield mask =
        (colour ? GL_COLOR_BUFFER_BIT : 0u) | (depth ? GL_DEPTH_BUFFER_BIT : 0u);
    if (mask != 0) {
        glClear(mask);
    }
}

void flush(Renderer& /*renderer*/) {
    glFlush();
}

int error(Renderer& /*renderer*/) {
    return static_cast<int>(glGetError());
}

int depthBits(Renderer& /*renderer*/) {
    // The default framebuffer's, whatever framebuffer is bound; a default framebuffer without
    // depth has no attachment to ask about.
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    if (bound != 0) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    }
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    GLint bits = 0;
    if (type != GL_NONE) {
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH,
                                              GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
    }
    if (bound != 0) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));
    }
    return bits;
}

void begin(Renderer& renderer) {
    beginPrimitive(renderer, *renderer.shaders, renderer.primitive, false);
}

void vertex(Renderer& renderer, const double position[4]) {
    addVertex(renderer, *renderer.shaders,
              modelVertex(position, renderer.state.colour, renderer.state.normal));
}

void end(Renderer& renderer) {
    endPrimitive(renderer, *renderer.shaders);
}

void wireCube(Renderer& renderer, double edge) {
    // GLUT's cube: corners at +/- half the edge, each face a loop of four with its normal.
    static constexpr double CORNERS[8][3] = {
        {0.5, 0.5, 0.5},   {-0.5, 0.5, 0.5}, {-0.5, -0.5, 0.5}, {0.5, -0.5, 0.5},
        {0.5, -0.5, -0.5}, {0.5, 0.5, -0.5}, {-0.5, 0.5, -0.5}, {-0.5, -0.5, -0.5}};
    static constexpr float NORMALS[6][3] = {{0, 0, 1},  {1, 0, 0},  {0, 1, 0},
                                            {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    static constexpr int FACES[6][4] = {{0, 1, 2, 3}, {0, 3, 4, 5}, {0, 5, 6, 1},
                                        {1, 6, 7, 2}, {7, 4, 3, 2}, {4, 7, 6, 5}};
    ShaderBackendRecord& record = *renderer.shaders;
    // GLUT scales the corners in single precision.
    const auto size = static_cast<float>(edge);
    record.segments = true;
    for (int face = 0; face < 6; ++face) {
        beginPrimitive(renderer, record, RenderPrimitive::LineLoop, false);
        for (const int corner : FACES[face]) {
            const double position[4] = {static_cast<float>(CORNERS[corner][0]) * size,
                                        static_cast<float>(CORNERS[corner][1]) * size,
                                        static_cast<float>(CORNERS[corner][2]) * size, 1.0};
            addVertex(renderer, record,
                      modelVertex(position, renderer.state.colour, NORMALS[face]));
        }
        endPrimitive(renderer, record);
    }
    drawStore(renderer, record);
    record.segments = false;
}

void wireTeapot(Renderer& renderer, double size) {
    ShaderBackendRecord& record = *renderer.shaders;
    const double scale = size / TEAPOT_SIZE;
    constexpr int N = TEAPOT_STEPS;
    // GLUT makes its copies of a patch from the patch itself: the body's, rim's, lid's and
    // bottom's turned by 90, 180 and 270 degrees about the vertical, the handle's and spout's
    // mirrored in z with the rows in reverse order; the table's first copy of each patch is
    // the patch itself. GLUT's curves are every copy's curves along the first parameter, then
    // every copy's along the second, each its own strip, in that order, so that each line is
    // drawn from the same end and covers the same pixels.
    auto place = [](const ModelPoint& p, int copy, int copies) -> ModelPoint {
        if (copies == 2) {
            return copy == 0 ? p : ModelPoint{p.x, p.y, -p.z};
        }
        switch (copy) {
            case 1:
                return {p.z, p.y, -p.x};
            case 2:
                return {-p.x, p.y, -p.z};
            case 3:
                return {-p.z, p.y, p.x};
            default:
                return p;
        }
    };
    constexpr int FOUR_WAY_PATCHES = 6;
    record.segments = true;
    for (int direction = 0; direction < 2; ++direction) {
        for (int patch = 0; patch < 10; ++patch) {
            const int copies = patch < FOUR_WAY_PATCHES ? 4 : 2;
            const int block = patch < FOUR_WAY_PATCHES
                                  ? 4 * patch
                                  : 4 * FOUR_WAY_PATCHES + 2 * (patch - FOUR_WAY_PATCHES);
            for (int copy = 0; copy < copies; ++copy) {
                for (int curve = 0; curve < N; ++curve) {
                    beginPrimitive(renderer, record, RenderPrimitive::LineStrip, false);
                    for (int k = 0; k < N; ++k) {
                        int row = direction == 0 ? k : curve;
                        const int column = direction == 0 ? curve : k;
                        if (copies == 2 && copy == 1) {
                            row = N - 1 - row;
                        }
                        const int at = block * N * N + N * row + column;
                        const ModelPoint p = place(record.teapot[at], copy, copies);
                        const ModelPoint n = place(record.teapotNormal[at], copy, copies);
                        const double position[4] = {p.x * scale, p.y * scale, p.z * scale, 1.0};
                        const float normal[3] = {static_cast<float>(n.x), static_cast<float>(n.y),
                                                 static_cast<float>(n.z)};
                        addVertex(renderer, record,
                                  modelVertex(position, renderer.state.colour, normal));
                    }
                    endPrimitive(renderer, record);
                }
            }
        }
    }
    drawStore(renderer, record);
    record.segments = false;
}

void windowBitmaps(Renderer& renderer, float x, float y, int rows, float advance,
                   const unsigned char* const pictures[], int count) {
    ShaderBackendRecord& record = *renderer.shaders;
    beginPrimitive(renderer, record, RenderPrimitive::Points, true);
    // Each set bit a point at its pixel's centre at depth 0 (the window position's), in clip
    // coordinates over the largest viewport, so that no viewport cuts it, as none cuts a bitmap.
    // The position moves on in single precision and each bitmap starts at its floor, as OpenGL
    // places them.
    const double width = record.maxViewport[0];
    const double height = record.maxViewport[1];
    float rasterX = x;
    const double bottom = std::floor(y + 0.0001f);
    for (int i = 0; i < count; ++i) {
        const double left = std::floor(rasterX + 0.0001f);
        for (int row = 0; row < rows; ++row) {
            for (int bit = 0; bit < 8; ++bit) {
                if ((pictures[i][row] >> (7 - bit) & 1) == 0) {
                    continue;
                }
                const double position[4] = {2.0 * (left + bit + 0.5) / width - 1.0,
                                            2.0 * (bottom + row + 0.5) / height - 1.0, -1.0, 1.0};
                addVertex(renderer, record,
                          modelVertex(position, renderer.state.colour, renderer.state.normal));
            }
        }
        rasterX += advance;
    }
    endPrimitive(renderer, record);
}

void textAnchor(Renderer& renderer, double x, double y, double z) {
    textoverlaySetMatrices(renderer.modelView.single[renderer.modelView.top],
                           renderer.projection.single[renderer.projection.top]);
    textoverlaySetColour(renderer.state.colour);
    textoverlaySetAnchor(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void textColour(Renderer& renderer) {
    textoverlaySetColour(renderer.state.colour);
}

}  // namespace shader_backend
