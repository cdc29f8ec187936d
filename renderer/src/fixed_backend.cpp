// The fixed-function backend: each renderer call is the OpenGL 1.x (or GLU, or GLUT model)
// call of the same name, with the same values, so its pixels are those calls' pixels.
#define GL_GLEXT_PROTOTYPES  // glWindowPos, OpenGL 1.4; glBlendColor, 1.4
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <GL/glut.h>

#include "renderer/src/backends.h"
#include "textoverlay/textoverlay.h"

namespace fixed_backend {

namespace {

// Maps a capability to its glEnable name. Every value after the seven named ones is a clip plane,
// so the switch falls through to GL_CLIP_PLANE0 plus the offset from ClipPlane0:
// clipPlaneCapability(2) gives GL_CLIP_PLANE2.
GLenum capabilityName(RenderCapability capability) {
    switch (capability) {
        case RenderCapability::Lighting:
            return GL_LIGHTING;
        case RenderCapability::DepthTest:
            return GL_DEPTH_TEST;
        case RenderCapability::LineStipple:
            return GL_LINE_STIPPLE;
        case RenderCapability::Blend:
            return GL_BLEND;
        case RenderCapability::ScissorTest:
            return GL_SCISSOR_TEST;
        case RenderCapability::Light0:
            return GL_LIGHT0;
        case RenderCapability::Normalize:
            return GL_NORMALIZE;
        default:
            break;
    }
    return GL_CLIP_PLANE0 + static_cast<GLenum>(static_cast<int>(capability) -
                                                static_cast<int>(RenderCapability::ClipPlane0));
}

// The glBegin mode of each primitive, quads included, which the OpenGL 1.x fixed pipeline accepts.
// A value outside the enumeration falls to GL_POINTS.
GLenum primitiveName(RenderPrimitive primitive) {
    switch (primitive) {
        case RenderPrimitive::Points:
            return GL_POINTS;
        case RenderPrimitive::Lines:
            return GL_LINES;
        case RenderPrimitive::LineLoop:
            return GL_LINE_LOOP;
        case RenderPrimitive::LineStrip:
            return GL_LINE_STRIP;
        case RenderPrimitive::Triangles:
            return GL_TRIANGLES;
        case RenderPrimitive::Quads:
            return GL_QUADS;
    }
    return GL_POINTS;
}

// Turns the renderer's push groups into glPushAttrib's bits, one table entry at a time; bits with
// no entry are dropped. For example RENDER_CURRENT_BIT | RENDER_LINE_BIT, that is 129, gives
// GL_CURRENT_BIT | GL_LINE_BIT.
GLbitfield attributeBits(unsigned bits) {
    static constexpr struct {
        unsigned ours;
        GLbitfield gl;
    } groups[] = {{RENDER_CURRENT_BIT, GL_CURRENT_BIT},
                  {RENDER_ENABLE_BIT, GL_ENABLE_BIT},
                  {RENDER_LIGHTING_BIT, GL_LIGHTING_BIT},
                  {RENDER_COLOUR_BUFFER_BIT, GL_COLOR_BUFFER_BIT},
                  {RENDER_DEPTH_BUFFER_BIT, GL_DEPTH_BUFFER_BIT},
                  {RENDER_POINT_BIT, GL_POINT_BIT},
                  {RENDER_SCISSOR_BIT, GL_SCISSOR_BIT},
                  {RENDER_LINE_BIT, GL_LINE_BIT}};
    GLbitfield result = 0;
    for (const auto& group : groups) {
        if ((bits & group.ours) != 0) {
            result |= group.gl;
        }
    }
    return result;
}

}  // namespace

void viewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}

void scissor(int x, int y, int width, int height) {
    glScissor(x, y, width, height);
}

void clearColour(const float rgba[4]) {
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// With both flags false the mask is 0 and glClear clears nothing.
void clear(bool colour, bool depth) {
    glClear((colour ? GL_COLOR_BUFFER_BIT : 0u) | (depth ? GL_DEPTH_BUFFER_BIT : 0u));
}

void flush() {
    glFlush();
}

// glGetError hands back one recorded error flag and resets it, so repeated calls drain the flags
// until GL_NO_ERROR, which is 0.
int error() {
    return static_cast<int>(glGetError());
}

// The depth size of the drawable bound to the current context, as OpenGL reports it.
int depthBits() {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return bits;
}

void matrixMode(RenderMatrix matrix) {
    glMatrixMode(matrix == RenderMatrix::ModelView ? GL_MODELVIEW : GL_PROJECTION);
}

void loadIdentity() {
    glLoadIdentity();
}

void loadMatrix(const double matrix[16]) {
    glLoadMatrixd(matrix);
}

void multMatrix(const double matrix[16]) {
    glMultMatrixd(matrix);
}

void pushMatrix() {
    glPushMatrix();
}

void popMatrix() {
    glPopMatrix();
}

void translate(double x, double y, double z) {
    glTranslated(x, y, z);
}

void rotate(double degrees, double x, double y, double z) {
    glRotated(degrees, x, y, z);
}

void scale(double x, double y, double z) {
    glScaled(x, y, z);
}

void ortho(double left, double right, double bottom, double top, double zNear, double zFar) {
    glOrtho(left, right, bottom, top, zNear, zFar);
}

void frustum(double left, double right, double bottom, double top, double zNear, double zFar) {
    glFrustum(left, right, bottom, top, zNear, zFar);
}

void perspective(double fieldOfView, double aspect, double zNear, double zFar) {
    gluPerspective(fieldOfView, aspect, zNear, zFar);
}

void lookAt(const double eye[3], const double centre[3], const double up[3]) {
    gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], up[0], up[1], up[2]);
}

// Reads the top of the chosen stack straight from OpenGL, so the values are exactly those the
// fixed pipeline draws with.
void getMatrix(RenderMatrix matrix, double out[16]) {
    glGetDoublev(matrix == RenderMatrix::ModelView ? GL_MODELVIEW_MATRIX : GL_PROJECTION_MATRIX,
                 out);
}

void getViewport(int out[4]) {
    glGetIntegerv(GL_VIEWPORT, out);
}

void enable(RenderCapability capability, bool on) {
    if (on) {
        glEnable(capabilityName(capability));
    } else {
        glDisable(capabilityName(capability));
    }
}

// Asks OpenGL itself, so the answer includes changes made by glPopAttrib.
bool enabled(RenderCapability capability) {
    return glIsEnabled(capabilityName(capability)) == GL_TRUE;
}

// Only the groups attributeBits translates are saved; glPopAttrib brings them all back in one
// step.
void pushState(unsigned bits) {
    glPushAttrib(attributeBits(bits));
}

void popState() {
    glPopAttrib();
}

void colour(const float rgba[4]) {
    glColor4fv(rgba);
}

void normal(double x, double y, double z) {
    glNormal3d(x, y, z);
}

// OpenGL turns the position by the model-view matrix current at this call, so that matrix must be
// set first; later matrix changes do not move the light.
void lightPosition(const float position[4]) {
    glLightfv(GL_LIGHT0, GL_POSITION, position);
}

// Materials are set for front faces only; back faces keep OpenGL's default material.
void materialAmbient(const float rgba[4]) {
    glMaterialfv(GL_FRONT, GL_AMBIENT, rgba);
}

void materialDiffuse(const float rgba[4]) {
    glMaterialfv(GL_FRONT, GL_DIFFUSE, rgba);
}

void modelAmbient(const float rgba[4]) {
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, rgba);
}

void lineStipple(int factor, std::uint16_t pattern) {
    glLineStipple(factor, pattern);
}

void blendSourceAlpha() {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Only the blend colour's alpha is read, since both factors are GL_CONSTANT_ALPHA: a pixel ends as
// alpha times the source plus one minus alpha times the destination. With alpha 0.25 that is a
// quarter source and three quarters destination.
void blendConstantAlpha(float alpha) {
    glBlendColor(0.0f, 0.0f, 0.0f, alpha);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
}

void depthWrites(bool on) {
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void pointSize(float size) {
    glPointSize(size);
}

// OpenGL stores the plane turned by the inverse of the model-view current at this call;
// rendererClipPlane has already checked the index against RENDER_CLIP_PLANE_COUNT.
void clipPlane(int index, const double plane[4]) {
    glClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(index), plane);
}

void begin(RenderPrimitive primitive) {
    glBegin(primitiveName(primitive));
}

void vertex(double x, double y, double z) {
    glVertex3d(x, y, z);
}

void vertex4(double x, double y, double z, double w) {
    glVertex4d(x, y, z, w);
}

void end() {
    glEnd();
}

void rect(double x0, double y0, double x1, double y1) {
    glRectd(x0, y0, x1, y1);
}

// GLUT's wire cube, centred on the origin with the given edge length.
void wireCube(double edge) {
    glutWireCube(edge);
}

void wireTeapot(double size) {
    glutWireTeapot(size);
}

// Draws the pictures in a row: glWindowPos places the raster position in window pixels without the
// matrices, and each glBitmap moves it right by advance. The client pixel store is pushed and
// popped so the caller's unpack alignment survives.
void windowBitmaps(float x, float y, int rows, float advance, const unsigned char* const pictures[],
                   int count) {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // a byte a row
    glWindowPos2f(x, y);
    for (int i = 0; i < count; ++i) {
        // The origin is (0, 0), so each picture's bottom-left pixel sits on the raster position;
        // with x = 10 and advance 8 the third picture starts at x = 26.
        glBitmap(8, rows, 0.0f, 0.0f, advance, 0.0f, pictures[i]);
    }
    glPopClientAttrib();
}

// Narrowed to float for the overlay, which reads OpenGL's current matrices and colour itself.
void textAnchor(double x, double y, double z) {
    textoverlaySetAnchor(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

}  // namespace fixed_backend
