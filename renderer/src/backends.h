// The renderer's two backends behind one internal interface. renderer.cpp keeps the matrices
// and the state on the CPU for both and hands each call to the backend of the renderer:
// fixed_backend.cpp issues the OpenGL 1.x call of the same name; shader_backend.cpp draws
// with its own program from the state the record holds.
#pragma once

#include "renderer/renderer.h"

// The fixed-function backend (desktop OpenGL only).
namespace fixed_backend {

void viewport(int x, int y, int width, int height);
void scissor(int x, int y, int width, int height);
void clearColour(const float rgba[4]);
void clear(bool colour, bool depth);
void flush();
int error();
int depthBits();
void matrixMode(RenderMatrix matrix);
void loadIdentity();
void loadMatrix(const double matrix[16]);
void multMatrix(const double matrix[16]);
void pushMatrix();
void popMatrix();
void translate(double x, double y, double z);
void rotate(double degrees, double x, double y, double z);
void scale(double x, double y, double z);
void ortho(double left, double right, double bottom, double top, double zNear, double zFar);
void frustum(double left, double right, double bottom, double top, double zNear, double zFar);
void perspective(double fieldOfView, double aspect, double zNear, double zFar);
void lookAt(const double eye[3], const double centre[3], const double up[3]);
void getMatrix(RenderMatrix matrix, double out[16]);
void getViewport(int out[4]);
void enable(RenderCapability capability, bool on);
bool enabled(RenderCapability capability);
void pushState(unsigned bits);
void popState();
void colour(const float rgba[4]);
void normal(double x, double y, double z);
void lightPosition(const float position[4]);
void materialAmbient(const float rgba[4]);
void materialDiffuse(const float rgba[4]);
void modelAmbient(const float rgba[4]);
void lineStipple(int factor, std::uint16_t pattern);
void blendSourceAlpha();
void blendConstantAlpha(float alpha);
void depthWrites(bool on);
void pointSize(float size);
void clipPlane(int index, const double plane[4]);
void begin(RenderPrimitive primitive);
void vertex(double x, double y, double z);
void vertex4(double x, double y, double z, double w);
void end();
void rect(double x0, double y0, double x1, double y1);
void wireCube(double edge);
void wireTeapot(double size);
void windowBitmaps(float x, float y, int rows, float advance, const unsigned char* const pictures[],
                   int count);
void textAnchor(double x, double y, double z);

}  // namespace fixed_backend

// The shader backend (OpenGL ES 3.0, OpenGL 3.3 core, WebGL 2). It reads the state from the
// record when it draws; these calls are where it must do more.
namespace shader_backend {

bool start(Renderer& renderer);
void stop(Renderer& renderer);
// Frees the backend's memory without a call to OpenGL: its context is gone with its window.
void forget(Renderer& renderer);
// The viewport, the scissor box, the clear colour or a capability changed in the record.
void viewportChanged(Renderer& renderer);
void clear(Renderer& renderer, bool colour, bool depth);
void flush(Renderer& renderer);
int error(Renderer& renderer);
int depthBits(Renderer& renderer);
// A primitive's vertices as rendererBegin ... rendererEnd give them: begin, then each vertex
// with the colour and normal current when it came (in the record), then end.
void begin(Renderer& renderer);
void vertex(Renderer& renderer, const double position[4]);
void end(Renderer& renderer);
void wireCube(Renderer& renderer, double edge);
void wireTeapot(Renderer& renderer, double size);
void windowBitmaps(Renderer& renderer, float x, float y, int rows, float advance,
                   const unsigned char* const pictures[], int count);
void textAnchor(Renderer& renderer, double x, double y, double z);
void textColour(Renderer& renderer);

}  // namespace shader_backend
