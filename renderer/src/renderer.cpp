// The renderer's calls: the CPU's copy of the matrices and the state, kept for both backends,
// and each call handed to the backend of the renderer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "clipmath/clip_math.h"
#include "renderer/src/backends.h"
#include "renderer/src/single_matrix.h"

// Hands a call to the fixed-function backend and returns, where the renderer has it; the
// web's build has none.
#if defined(TORAVEL_RENDERER_FIXED)
#define FIXED_CALL(renderer, call)                      \
    if ((renderer).backend == RendererBackend::Fixed) { \
        fixed_backend::call;                            \
        return;                                         \
    }
// Like FIXED_CALL but for calls with a result: the fixed backend's value is returned and nothing
// after the macro runs. Both macros expand to a bare if statement, so each is written as a
// statement of its own.
#define FIXED_RETURN(renderer, call)                    \
    if ((renderer).backend == RendererBackend::Fixed) { \
        return fixed_backend::call;                     \
    }
#else
// Without the fixed backend both macros expand to nothing, so every call falls through to the
// shader backend's code that follows them.
#define FIXED_CALL(renderer, call)
#define FIXED_RETURN(renderer, call)
#endif

namespace {

// The stack rendererMatrixMode selected, which the load, push, pop and transform calls work on;
// rendererLightPosition and rendererClipPlane use the model-view whatever the mode.
RenderMatrixStack& currentStack(Renderer& renderer) {
    return renderer.matrixMode == RenderMatrix::ModelView ? renderer.modelView
                                                          : renderer.projection;
}

// The double matrix at the top of the current stack; the transform calls change it in place.
double* currentMatrix(Renderer& renderer) {
    RenderMatrixStack& stack = currentStack(renderer);
    return stack.matrices[stack.top];
}

// Its single-precision twin at the same depth, updated by each call alongside the double one.
float* currentSingle(Renderer& renderer) {
    RenderMatrixStack& stack = currentStack(renderer);
    return stack.single[stack.top];
}

const double* topMatrix(const RenderMatrixStack& stack) {
    return stack.matrices[stack.top];
}

// The current matrix times `matrix`, as every OpenGL matrix call but the loads does.
void multiplyCurrent(Renderer& renderer, const double matrix[16]) {
    // Right-multiplies: after a translate and then a rotate, a vertex is rotated first and
    // translated second. The product is written back into the current top.
    double* current = currentMatrix(renderer);
    multiplyMatrices(current, matrix, current);
}

// Leaves one identity matrix at depth 0 in both precisions, OpenGL's initial stack.
void resetStack(RenderMatrixStack& stack) {
    stack.top = 0;
    identityMatrix(stack.matrices[0]);
    singleIdentity(stack.single[0]);
}

void copyColour(const float from[4], float to[4]) {
    std::copy(from, from + 4, to);
}

// RenderState::enabled is indexed by the enumeration's value, so clip plane i lands at 7 + i.
int capabilityIndex(RenderCapability capability) {
    return static_cast<int>(capability);
}

// The parts of the saved state that `bits` names go back into the current one.
void restoreState(RenderState& state, const RenderState& saved, unsigned bits) {
    // Each group brings back the enable flags its OpenGL group also saves: lighting restores
    // Lighting and Light0, the colour buffer group Blend, the depth group DepthTest, the scissor
    // group ScissorTest, the line group LineStipple. Clip plane equations belong to no group here,
    // so a pop leaves them as they are.
    if ((bits & RENDER_CURRENT_BIT) != 0) {
        copyColour(saved.colour, state.colour);
        std::copy(saved.normal, saved.normal + 3, state.normal);
    }
    if ((bits & RENDER_ENABLE_BIT) != 0) {
        // The enable group copies every flag, the clip planes' and Normalize's included.
        std::copy(std::begin(saved.enabled), std::end(saved.enabled), std::begin(state.enabled));
    }
    if ((bits & RENDER_LIGHTING_BIT) != 0) {
        state.lighting = saved.lighting;
        for (const RenderCapability enable :
             {RenderCapability::Lighting, RenderCapability::Light0}) {
            state.enabled[capabilityIndex(enable)] = saved.enabled[capabilityIndex(enable)];
        }
    }
    if ((bits & RENDER_COLOUR_BUFFER_BIT) != 0) {
        state.blendConstantAlpha = saved.blendConstantAlpha;
        state.blendAlpha = saved.blendAlpha;
        state.enabled[capabilityIndex(RenderCapability::Blend)] =
            saved.enabled[capabilityIndex(RenderCapability::Blend)];
    }
    if ((bits & RENDER_DEPTH_BUFFER_BIT) != 0) {
        state.depthWrites = saved.depthWrites;
        state.enabled[capabilityIndex(RenderCapability::DepthTest)] =
            saved.enabled[capabilityIndex(RenderCapability::DepthTest)];
    }
    if ((bits & RENDER_POINT_BIT) != 0) {
        state.pointSize = saved.pointSize;
    }
    if ((bits & RENDER_SCISSOR_BIT) != 0) {
        std::copy(saved.scissor, saved.scissor + 4, state.scissor);
        state.enabled[capabilityIndex(RenderCapability::ScissorTest)] =
            saved.enabled[capabilityIndex(RenderCapability::ScissorTest)];
    }
    if ((bits & RENDER_LINE_BIT) != 0) {
        state.stippleFactor = saved.stippleFactor;
        state.stipplePattern = saved.stipplePattern;
        state.enabled[capabilityIndex(RenderCapability::LineStipple)] =
            saved.enabled[capabilityIndex(RenderCapability::LineStipple)];
    }
}

}  // namespace

// With the fixed backend compiled in, both backends are present; otherwise only Shaders is.
bool rendererHasBackend(RendererBackend backend) {
#if defined(TORAVEL_RENDERER_FIXED)
    (void)backend;
    return true;
#else
    return backend == RendererBackend::Shaders;
#endif
}

// The name must not be null; on false, backend is left as it was.
bool rendererBackendNamed(const char* name, RendererBackend& backend) {
    if (std::strcmp(name, "fixed") == 0) {
        backend = RendererBackend::Fixed;
        return true;
    }
    if (std::strcmp(name, "shaders") == 0) {
        backend = RendererBackend::Shaders;
        return true;
    }
    return false;
}

bool rendererStart(Renderer& renderer, RendererBackend backend) {
    // A renderer started again (its window opened again) had a context that is gone.
    shader_backend::forget(renderer);
    // Every field returns to its default, the state stack and the shaders pointer included; forget
    // runs first because this assignment drops that pointer.
    renderer = Renderer{};
    renderer.backend = backend;
    // Both stacks start as one identity, and the state keeps RenderState's defaults, which are
    // OpenGL's initial values.
    resetStack(renderer.modelView);
    resetStack(renderer.projection);
    // Only the fixed backend can be missing from a build, hence the message; the renderer is
    // already reset when false comes back.
    if (!rendererHasBackend(backend)) {
        std::fprintf(stderr, "toravel-viewer: this build has no fixed-function renderer\n");
        return false;
    }
#if defined(TORAVEL_RENDERER_FIXED)
    if (backend == RendererBackend::Fixed) {
        // The CPU copy of the viewport takes OpenGL's current one, which a new context sets to its
        // window's size.
        fixed_backend::getViewport(renderer.viewport);
        return true;
    }
#endif
    // The shader backend builds its program and vertex store here, and its success is the
    // renderer's.
    return shader_backend::start(renderer);
}

// Only the shader backend has GL objects to free; the pointer is cleared for either backend.
void rendererStop(Renderer& renderer) {
    if (renderer.backend == RendererBackend::Shaders) {
        shader_backend::stop(renderer);
    }
    renderer.shaders = nullptr;
}

// Window and frame

void rendererViewport(Renderer& renderer, int x, int y, int width, int height) {
    // Each call first writes the record, so the getters and the shader backend see the same
    // values; FIXED_CALL then returns for the fixed backend, and only a shader renderer reaches
    // the line after it.
    const int box[4] = {x, y, width, height};
    std::copy(box, box + 4, renderer.viewport);
    FIXED_CALL(renderer, viewport(x, y, width, height));
    shader_backend::viewportChanged(renderer);
}

void rendererScissor(Renderer& renderer, int x, int y, int width, int height) {
    const int box[4] = {x, y, width, height};
    // The box is part of the state, so rendererPushState with RENDER_SCISSOR_BIT saves it; the
    // viewport is not.
    std::copy(box, box + 4, renderer.state.scissor);
    FIXED_CALL(renderer, scissor(x, y, width, height));
    shader_backend::viewportChanged(renderer);
}

void rendererClearColour(Renderer& renderer, float red, float green, float blue, float alpha) {
    const float rgba[4] = {red, green, blue, alpha};
    copyColour(rgba, renderer.clearColour);
    FIXED_CALL(renderer, clearColour(rgba));
}

void rendererClear(Renderer& renderer, bool colour, bool depth) {
    FIXED_CALL(renderer, clear(colour, depth));
    shader_backend::clear(renderer, colour, depth);
}

void rendererFlush(Renderer& renderer) {
    FIXED_CALL(renderer, flush());
    shader_backend::flush(renderer);
}

int rendererError(Renderer& renderer) {
    // For the fixed backend the answer is OpenGL's own error flag; otherwise the shader backend's.
    FIXED_RETURN(renderer, error());
    return shader_backend::error(renderer);
}

int rendererDepthBits(Renderer& renderer) {
    FIXED_RETURN(renderer, depthBits());
    return shader_backend::depthBits(renderer);
}

// Matrices

void rendererMatrixMode(Renderer& renderer, RenderMatrix matrix) {
    // The mode is not in the pushed state; every later load, push, pop or transform acts on the
    // stack chosen here, in both backends.
    renderer.matrixMode = matrix;
    FIXED_CALL(renderer, matrixMode(matrix));
}

// Resets only the top of the current stack; matrices pushed below it stay.
void rendererLoadIdentity(Renderer& renderer) {
    identityMatrix(currentMatrix(renderer));
    singleIdentity(currentSingle(renderer));
    FIXED_CALL(renderer, loadIdentity());
}

void rendererLoadMatrix(Renderer& renderer, const double matrix[16]) {
    std::copy(matrix, matrix + 16, currentMatrix(renderer));
    // The single copy is converted from the doubles, not kept from earlier products, so after a
    // load the two differ only by that one rounding.
    singleFromDoubles(matrix, currentSingle(renderer));
    FIXED_CALL(renderer, loadMatrix(matrix));
}

void rendererMultMatrix(Renderer& renderer, const double matrix[16]) {
    multiplyCurrent(renderer, matrix);
    // The single matrix is multiplied in single precision from the doubles given, not copied from
    // the double product, so its rounding follows a single-precision pipeline.
    singleMultiplyDoubles(currentSingle(renderer), matrix);
    FIXED_CALL(renderer, multMatrix(matrix));
}

void rendererPushMatrix(Renderer& renderer) {
    RenderMatrixStack& stack = currentStack(renderer);
    // Past the depth the push is left out, as OpenGL leaves it with GL_STACK_OVERFLOW.
    if (stack.top + 1 < RENDER_MATRIX_STACK_DEPTH) {
        // A push copies the top into the next slot in both precisions, so the new top starts equal
        // to the old. At top 31 of the 32 slots nothing is copied and top stays 31.
        std::copy(stack.matrices[stack.top], stack.matrices[stack.top] + 16,
                  stack.matrices[stack.top + 1]);
        std::copy(stack.single[stack.top], stack.single[stack.top] + 16,
                  stack.single[stack.top + 1]);
        ++stack.top;
    }
    FIXED_CALL(renderer, pushMatrix());
}

void rendererPopMatrix(Renderer& renderer) {
    RenderMatrixStack& stack = currentStack(renderer);
    // At depth 0 the top stays as it is, as OpenGL leaves a stack on underflow.
    if (stack.top > 0) {
        --stack.top;
    }
    FIXED_CALL(renderer, popMatrix());
}

void rendererTranslate(Renderer& renderer, double x, double y, double z) {
    double matrix[16];
    // Each transform builds the double matrix and right-multiplies it, and applies the same
    // transform separately to the single copy; rotate, scale, ortho, frustum, perspective and
    // look-at below follow the same steps.
    translationMatrix(x, y, z, matrix);
    multiplyCurrent(renderer, matrix);
    singleTranslate(currentSingle(renderer), x, y, z);
    FIXED_CALL(renderer, translate(x, y, z));
}

void rendererRotate(Renderer& renderer, double degrees, double x, double y, double z) {
    double matrix[16];
    rotationMatrix(degrees, x, y, z, matrix);
    multiplyCurrent(renderer, matrix);
    singleRotate(currentSingle(renderer), degrees, x, y, z);
    FIXED_CALL(renderer, rotate(degrees, x, y, z));
}

void rendererScale(Renderer& renderer, double x, double y, double z) {
    double matrix[16];
    scaleMatrix(x, y, z, matrix);
    multiplyCurrent(renderer, matrix);
    singleScale(currentSingle(renderer), x, y, z);
    FIXED_CALL(renderer, scale(x, y, z));
}

void rendererOrtho(Renderer& renderer, double left, double right, double bottom, double top,
                   double zNear, double zFar) {
    double matrix[16];
    orthoMatrix(left, right, bottom, top, zNear, zFar, matrix);
    multiplyCurrent(renderer, matrix);
    singleOrtho(currentSingle(renderer), left, right, bottom, top, zNear, zFar);
    FIXED_CALL(renderer, ortho(left, right, bottom, top, zNear, zFar));
}

void rendererFrustum(Renderer& renderer, double left, double right, double bottom, double top,
                     double zNear, double zFar) {
    double matrix[16];
    frustumMatrix(left, right, bottom, top, zNear, zFar, matrix);
    multiplyCurrent(renderer, matrix);
    singleFrustum(currentSingle(renderer), left, right, bottom, top, zNear, zFar);
    FIXED_CALL(renderer, frustum(left, right, bottom, top, zNear, zFar));
}

void rendererPerspective(Renderer& renderer, double fieldOfView, double aspect, double zNear,
                         double zFar) {
    double matrix[16];
    perspectiveMatrix(fieldOfView, aspect, zNear, zFar, matrix);
    multiplyCurrent(renderer, matrix);
    singlePerspective(currentSingle(renderer), fieldOfView, aspect, zNear, zFar);
    FIXED_CALL(renderer, perspective(fieldOfView, aspect, zNear, zFar));
}

void rendererLookAt(Renderer& renderer, const double eye[3], const double centre[3],
                    const double up[3]) {
    double matrix[16];
    lookAtMatrix(eye, centre, up, matrix);
    multiplyCurrent(renderer, matrix);
    singleLookAt(currentSingle(renderer), eye, centre, up);
    FIXED_CALL(renderer, lookAt(eye, centre, up));
}

void rendererGetMatrix(const Renderer& renderer, RenderMatrix matrix, double out[16]) {
    // The fixed backend reads the asked-for stack from OpenGL; the shader backend hands back the
    // double copy. Either way the stack is chosen by the argument, not by rendererMatrixMode.
    FIXED_CALL(renderer, getMatrix(matrix, out));
    const double* top =
        topMatrix(matrix == RenderMatrix::ModelView ? renderer.modelView : renderer.projection);
    std::copy(top, top + 16, out);
}

void rendererGetViewport(const Renderer& renderer, int out[4]) {
    // The shader backend returns the last rendererViewport, or the box left at start.
    FIXED_CALL(renderer, getViewport(out));
    std::copy(renderer.viewport, renderer.viewport + 4, out);
}

// State

void rendererEnable(Renderer& renderer, RenderCapability capability, bool on) {
    // Clip planes are switched here as well: clipPlaneCapability(i) names the flag, while the
    // equation comes from rendererClipPlane.
    renderer.state.enabled[capabilityIndex(capability)] = on;
    FIXED_CALL(renderer, enable(capability, on));
    shader_backend::viewportChanged(renderer);  // depth test, blending and scissor are GL's
}

bool rendererEnabled(const Renderer& renderer, RenderCapability capability) {
    FIXED_RETURN(renderer, enabled(capability));
    return renderer.state.enabled[capabilityIndex(capability)];
}

void rendererPushState(Renderer& renderer, unsigned bits) {
    // Past 16 saved states nothing is recorded; the fixed backend still receives the call.
    if (renderer.savedCount < RENDER_STATE_STACK_DEPTH) {
        // The whole state is copied and its bits kept beside it; which parts come back is chosen
        // when it is popped.
        renderer.saved[renderer.savedCount] = renderer.state;
        renderer.savedBits[renderer.savedCount] = bits;
        ++renderer.savedCount;
    }
    FIXED_CALL(renderer, pushState(bits));
}

void rendererPopState(Renderer& renderer) {
    // With nothing saved a pop changes no state; otherwise the newest entry is restored for the
    // groups it was pushed with.
    if (renderer.savedCount > 0) {
        --renderer.savedCount;
        restoreState(renderer.state, renderer.saved[renderer.savedCount],
                     renderer.savedBits[renderer.savedCount]);
    }
    FIXED_CALL(renderer, popState());
    // The pop may have changed the scissor box, enables, blending or depth writes, so the shader
    // backend is told as it is after each of those calls.
    shader_backend::viewportChanged(renderer);
}

void rendererColour(Renderer& renderer, const float rgba[4]) {
    copyColour(rgba, renderer.state.colour);
    FIXED_CALL(renderer, colour(rgba));
}

void rendererNormal(Renderer& renderer, double x, double y, double z) {
    // Kept as floats in the record; the fixed backend receives the doubles.
    renderer.state.normal[0] = static_cast<float>(x);
    renderer.state.normal[1] = static_cast<float>(y);
    renderer.state.normal[2] = static_cast<float>(z);
    FIXED_CALL(renderer, normal(x, y, z));
}

// Uses the model-view stack whatever rendererMatrixMode selected, as OpenGL always turns the light
// by the model-view; the fixed backend passes the untransformed position and OpenGL turns it
// itself. A direction (w = 0) is only rotated, never translated.
void rendererLightPosition(Renderer& renderer, const float position[4]) {
    // In eye coordinates, turned in single precision as OpenGL turns it.
    singleTransform(renderer.modelView.single[renderer.modelView.top], position,
                    renderer.state.lighting.lightPosition);
    FIXED_CALL(renderer, lightPosition(position));
}

void rendererMaterialAmbient(Renderer& renderer, const float rgba[4]) {
    copyColour(rgba, renderer.state.lighting.materialAmbient);
    FIXED_CALL(renderer, materialAmbient(rgba));
}

void rendererMaterialDiffuse(Renderer& renderer, const float rgba[4]) {
    copyColour(rgba, renderer.state.lighting.materialDiffuse);
    FIXED_CALL(renderer, materialDiffuse(rgba));
}

void rendererModelAmbient(Renderer& renderer, const float rgba[4]) {
    copyColour(rgba, renderer.state.lighting.modelAmbient);
    FIXED_CALL(renderer, modelAmbient(rgba));
}

void rendererLineStipple(Renderer& renderer, int factor, std::uint16_t pattern) {
    // OpenGL clamps the factor to 1 ... 256.
    renderer.state.stippleFactor = std::clamp(factor, 1, 256);
    renderer.state.stipplePattern = pattern;
    // The record holds the clamped factor and OpenGL receives the raw one, clamping it the same
    // way: 0 is stored as 1, 300 as 256. Each bit of the pattern then covers factor pixels along
    // the line.
    FIXED_CALL(renderer, lineStipple(factor, pattern));
}

void rendererBlendSourceAlpha(Renderer& renderer) {
    renderer.state.blendConstantAlpha = false;
    FIXED_CALL(renderer, blendSourceAlpha());
    shader_backend::viewportChanged(renderer);
}

void rendererBlendConstantAlpha(Renderer& renderer, float alpha) {
    renderer.state.blendConstantAlpha = true;
    renderer.state.blendAlpha = alpha;
    FIXED_CALL(renderer, blendConstantAlpha(alpha));
    shader_backend::viewportChanged(renderer);
}

void rendererDepthWrites(Renderer& renderer, bool on) {
    renderer.state.depthWrites = on;
    FIXED_CALL(renderer, depthWrites(on));
    shader_backend::viewportChanged(renderer);
}

void rendererPointSize(Renderer& renderer, float size) {
    renderer.state.pointSize = size;
    FIXED_CALL(renderer, pointSize(size));
}

void rendererClipPlane(Renderer& renderer, int index, const double plane[4]) {
    if (index < 0 || index >= RENDER_CLIP_PLANE_COUNT) {
        return;  // no such plane: OpenGL would refuse the call
    }
    // A plane is a row vector: in eye coordinates it is the plane times the inverse model-view.
    double inverse[16];
    // When the model-view cannot be inverted, the stored plane keeps its previous value while
    // OpenGL still receives the call.
    if (invertMatrix(topMatrix(renderer.modelView), inverse)) {
        for (int column = 0; column < 4; ++column) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                // inverse[4 * column + k] is row k of that column, so sum is the plane dotted with
                // one column of the inverse. With a model-view that translates by (0, 0, -5), the
                // plane (0, 0, 1, 0) becomes (0, 0, 1, 5): z >= -5 in eye coordinates, z >= 0 in
                // the model.
                sum += plane[k] * inverse[4 * column + k];
            }
            renderer.state.clipPlanes[index][column] = sum;
        }
    }
    FIXED_CALL(renderer, clipPlane(index, plane));
}

// Drawing

void rendererBegin(Renderer& renderer, RenderPrimitive primitive) {
    // The shader backend is handed only the renderer, so the primitive and the flag are written to
    // the record before either backend runs.
    renderer.primitive = primitive;
    renderer.inPrimitive = true;
    FIXED_CALL(renderer, begin(primitive));
    shader_backend::begin(renderer);
}

void rendererVertex(Renderer& renderer, double x, double y, double z) {
    // The fixed backend returns here; a shader renderer receives the vertex as a homogeneous point
    // with w = 1, which rendererVertex4 gives explicitly.
    FIXED_CALL(renderer, vertex(x, y, z));
    const double position[4] = {x, y, z, 1.0};
    shader_backend::vertex(renderer, position);
}

void rendererVertex4(Renderer& renderer, double x, double y, double z, double w) {
    FIXED_CALL(renderer, vertex4(x, y, z, w));
    const double position[4] = {x, y, z, w};
    shader_backend::vertex(renderer, position);
}

void rendererEnd(Renderer& renderer) {
    renderer.inPrimitive = false;
    FIXED_CALL(renderer, end());
    shader_backend::end(renderer);
}

void rendererRect(Renderer& renderer, double x0, double y0, double x1, double y1) {
    // The fixed backend draws with glRectd and returns; for shaders the rectangle becomes one quad
    // through the renderer's own begin, vertex and end, with the current colour and normal.
    FIXED_CALL(renderer, rect(x0, y0, x1, y1));
    // glRect's polygon, counter-clockwise from (x0, y0) when x0 < x1 and y0 < y1.
    rendererBegin(renderer, RenderPrimitive::Quads);
    rendererVertex(renderer, x0, y0, 0.0);
    rendererVertex(renderer, x1, y0, 0.0);
    rendererVertex(renderer, x1, y1, 0.0);
    rendererVertex(renderer, x0, y1, 0.0);
    rendererEnd(renderer);
}

void rendererWireCube(Renderer& renderer, double edge) {
    FIXED_CALL(renderer, wireCube(edge));
    shader_backend::wireCube(renderer, edge);
}

void rendererWireTeapot(Renderer& renderer, double size) {
    FIXED_CALL(renderer, wireTeapot(size));
    shader_backend::wireTeapot(renderer, size);
}

void rendererWindowBitmaps(Renderer& renderer, float x, float y, int rows, float advance,
                           const unsigned char* const pictures[], int count) {
    // The next window position is where glBitmap leaves the raster after the last picture: x = 10,
    // advance 8 and count 3 give 34. It is recorded for both backends.
    renderer.windowPosition[0] = x + advance * static_cast<float>(count);
    renderer.windowPosition[1] = y;
    FIXED_CALL(renderer, windowBitmaps(x, y, rows, advance, pictures, count));
    shader_backend::windowBitmaps(renderer, x, y, rows, advance, pictures, count);
}

// Text

void rendererTextAnchor(Renderer& renderer, double x, double y, double z) {
    FIXED_CALL(renderer, textAnchor(x, y, z));
    shader_backend::textAnchor(renderer, x, y, z);
}

void rendererTextColour(Renderer& renderer) {
    // The fixed backend needs no call: the overlay reads OpenGL's current colour itself.
    if (renderer.backend == RendererBackend::Shaders) {
        shader_backend::textColour(renderer);
    }
}
