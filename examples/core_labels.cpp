// core_labels: the text overlay in an OpenGL 3.3 core context, which has no display lists,
// bitmaps, matrix stacks or current colour. A wire cube turns in perspective, drawn with the
// program's own shader; each corner is labelled with its coordinates at its 3D point, the
// matrices given to the overlay as the shader gets them, depth-tested at the corner's depth. A
// line at the top left gives the frame count.
//
//     toravel-example-core-labels [frames]   (Esc or closing the window quits; after `frames`
//                                             frames when given)
#define GL_GLEXT_PROTOTYPES 1
#define GLFW_INCLUDE_GLEXT
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <textoverlay/textoverlay.h>

namespace {

// Column-major 4 by 4 matrices, as OpenGL and the overlay take them.
struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix product;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            }
            product.m[column * 4 + row] = sum;
        }
    }
    return product;
}

// gluPerspective's matrix.
Matrix perspective(float fovyDegrees, float aspect, float zNear, float zFar) {
    const float f = 1.0f / std::tan(fovyDegrees * 3.14159265f / 360.0f);
    Matrix p;
    p.m[0] = f / aspect;
    p.m[5] = f;
    p.m[10] = (zFar + zNear) / (zNear - zFar);
    p.m[11] = -1.0f;
    p.m[14] = 2.0f * zFar * zNear / (zNear - zFar);
    p.m[15] = 0.0f;
    return p;
}

// A turn about the y axis after a tilt about the x axis, `distance` in front of the eye.
Matrix modelView(float turnDegrees, float tiltDegrees, float distance) {
    const float turn = turnDegrees * 3.14159265f / 180.0f;
    const float tilt = tiltDegrees * 3.14159265f / 180.0f;
    Matrix y;
    y.m[0] = std::cos(turn);
    y.m[2] = -std::sin(turn);
    y.m[8] = std::sin(turn);
    y.m[10] = std::cos(turn);
    Matrix x;
    x.m[5] = std::cos(tilt);
    x.m[6] = std::sin(tilt);
    x.m[9] = -std::sin(tilt);
    x.m[10] = std::cos(tilt);
    Matrix move;
    move.m[14] = -distance;
    return multiply(move, multiply(x, y));
}

constexpr float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                 {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
constexpr unsigned char edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

constexpr const char* vertexSource = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 modelViewProjection;
void main() { gl_Position = modelViewProjection * vec4(position, 1.0); }
)";
constexpr const char* fragmentSource = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(0.4, 0.8, 1.0, 1.0); }
)";

GLuint buildProgram() {
    const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(vertex, 1, &vertexSource, nullptr);
    glCompileShader(vertex);
    const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(fragment, 1, &fragmentSource, nullptr);
    glCompileShader(fragment);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

void onKey(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/) {
    if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS) {
        glfwSetWindowShouldClose(window, GLFW_TRUE);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long frameLimit = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (glfwInit() != GLFW_TRUE) {
        return 1;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    GLFWwindow* window =
        glfwCreateWindow(480, 400, "textoverlay: OpenGL 3.3 core", nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "toravel-example-core-labels: no OpenGL 3.3 core context\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    glfwSetKeyCallback(window, onKey);

    const GLuint program = buildProgram();
    const GLint mvpLocation = glGetUniformLocation(program, "modelViewProjection");
    float lines[12 * 2 * 3];
    for (int e = 0; e < 12; ++e) {
        for (int end = 0; end < 2; ++end) {
            for (int k = 0; k < 3; ++k) {
                lines[(e * 2 + end) * 3 + k] = corners[edges[e][end]][k];
            }
        }
    }
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof lines, lines, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glEnableVertexAttribArray(0);

    const float labelColour[4] = {1.0f, 1.0f, 0.6f, 1.0f};
    const float statusColour[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    long frame = 0;
    while (glfwWindowShouldClose(window) == GLFW_FALSE && (frameLimit <= 0 || frame < frameLimit)) {
        int width = 0;
        int height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.08f, 0.08f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);

        const Matrix projection =
            perspective(45.0f, static_cast<float>(width) / static_cast<float>(std::max(1, height)),
                        1.0f, 20.0f);
        const Matrix view = modelView(static_cast<float>(frame) * 0.5f, 25.0f, 6.0f);
        const Matrix modelViewProjection = multiply(projection, view);
        glUseProgram(program);
        glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, modelViewProjection.m);
        glBindVertexArray(vertexArray);
        glDrawArrays(GL_LINES, 0, 24);

        // Labels at the corners, projected with the matrices the cube was drawn with.
        textoverlaySetMatrices(view.m, projection.m);
        textoverlaySetColour(labelColour);
        for (const auto& corner : corners) {
            textoverlaySetAnchor(corner[0], corner[1], corner[2]);
            textoverlaySetOffset(4.0f, -4.0f);
            textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "(%+.0f, %+.0f, %+.0f)", corner[0],
                            corner[1], corner[2]);
        }
        textoverlaySetColour(statusColour);
        textoverlayDrawAt(6.0f, 6.0f, TEXTOVERLAY_FONT_SMALL, "frame %ld", frame);

        glfwSwapBuffers(window);
        glfwPollEvents();
        ++frame;
    }
    textoverlayReleaseFonts();
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
