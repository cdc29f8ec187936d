/* headless_labels: the text overlay with no window system at all. An OpenGL ES 3 context on
 * EGL's surfaceless platform draws into a framebuffer object: a title at a pixel, and the eight
 * corners of a cube seen in perspective, each labelled at its 3D point with the matrices given
 * to the overlay. The picture is read back and written as a PNG. It needs no X server and no
 * DISPLAY.
 *
 *     toravel-example-headless-labels [picture.png [title]]   (labels.png and "headless labels"
 *                                                              when not given)
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <png.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <textoverlay/textoverlay.h>

enum { WIDTH = 320, HEIGHT = 240 };

/* Column-major 4 by 4 matrices, as OpenGL and the overlay take them. */
typedef struct Matrix {
    float m[16];
} Matrix;

static Matrix multiply(const Matrix* a, const Matrix* b) {
    Matrix product;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a->m[k * 4 + row] * b->m[column * 4 + k];
            }
            product.m[column * 4 + row] = sum;
        }
    }
    return product;
}

/* A perspective projection of `fovy` degrees, as gluPerspective makes it. */
static Matrix perspective(float fovy, float aspect, float zNear, float zFar) {
    const float f = 1.0f / tanf(fovy * 3.14159265f / 360.0f);
    Matrix p = {{0}};
    p.m[0] = f / aspect;
    p.m[5] = f;
    p.m[10] = (zFar + zNear) / (zNear - zFar);
    p.m[11] = -1.0f;
    p.m[14] = 2.0f * zFar * zNear / (zNear - zFar);
    return p;
}

/* The eye 6 units back, the cube turned 30 degrees about y and 20 about x. */
static Matrix modelView(void) {
    const float a = 30.0f * 3.14159265f / 180.0f;
    const float b = 20.0f * 3.14159265f / 180.0f;
    const Matrix turnY = {
        {cosf(a), 0, -sinf(a), 0, 0, 1, 0, 0, sinf(a), 0, cosf(a), 0, 0, 0, 0, 1}};
    const Matrix turnX = {
        {1, 0, 0, 0, 0, cosf(b), sinf(b), 0, 0, -sinf(b), cosf(b), 0, 0, 0, 0, 1}};
    const Matrix back = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -6, 1}};
    const Matrix turned = multiply(&turnX, &turnY);
    return multiply(&back, &turned);
}

/* Writes the framebuffer's RGBA pixels (bottom row first) as a PNG, top row first. */
static int writePicture(const char* path, const unsigned char* pixels) {
    FILE* file = fopen(path, "wb");
    if (file == NULL) {
        perror(path);
        return 0;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
    if (info == NULL || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        fprintf(stderr, "%s: the picture could not be written\n", path);
        return 0;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, WIDTH, HEIGHT, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = HEIGHT - 1; row >= 0; --row) {
        png_write_row(png, pixels + (size_t)row * WIDTH * 4);
    }
    png_write_end(png, NULL);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "labels.png";
    const char* title = argc > 2 ? argv[2] : "headless labels";

    /* An OpenGL ES 3 context with no surface, on no display server. */
    EGLDisplay display =
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, NULL, NULL)) {
        fprintf(stderr, "no surfaceless EGL display\n");
        return 1;
    }
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_ES3_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    EGLContext context = EGL_NO_CONTEXT;
    if (eglChooseConfig(display, wanted, &config, 1, &count) && count == 1 &&
        eglBindAPI(EGL_OPENGL_ES_API)) {
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    }
    if (context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        fprintf(stderr, "no OpenGL ES 3 context\n");
        eglTerminate(display);
        return 1;
    }

    /* What it draws into: a colour and a depth renderbuffer. */
    GLuint framebuffer = 0;
    GLuint buffers[2] = {0, 0};
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WIDTH, HEIGHT);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, WIDTH, HEIGHT);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    glViewport(0, 0, WIDTH, HEIGHT);
    glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    /* The title at a pixel needs no matrices. */
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    textoverlaySetColour(white);
    textoverlayDrawStringAt(8.0f, 8.0f, TEXTOVERLAY_FONT_NORMAL, title);

    /* Each corner labelled at its point, centred on it. */
    const Matrix view = modelView();
    const Matrix projection = perspective(40.0f, (float)WIDTH / HEIGHT, 1.0f, 10.0f);
    textoverlaySetMatrices(view.m, projection.m);
    const float yellow[4] = {1.0f, 0.9f, 0.3f, 1.0f};
    textoverlaySetColour(yellow);
    textoverlaySetAlignment(0); /* centred on the anchor */
    for (int corner = 0; corner < 8; ++corner) {
        const int x = corner & 1 ? 1 : -1;
        const int y = corner & 2 ? 1 : -1;
        const int z = corner & 4 ? 1 : -1;
        textoverlaySetAnchor((float)x, (float)y, (float)z);
        textoverlayDraw(TEXTOVERLAY_FONT_SMALL, 0, "(%d,%d,%d)", x, y, z);
    }
    textoverlaySetMatrices(NULL, NULL);

    static unsigned char pixels[WIDTH * HEIGHT * 4];
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    const int written = writePicture(path, pixels);

    textoverlayReleaseFonts();
    glDeleteRenderbuffers(2, buffers);
    glDeleteFramebuffers(1, &framebuffer);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    if (!written) {
        return 1;
    }
    printf("%s\n", path);
    return 0;
}
