// glfw_labels: the text overlay in GLFW windows, with no GLUT at all. Two windows, the second
// sharing nothing with the first, each show a turning triangle with a label at each corner,
// three lines of text centred under it, Greek letters above it, and a line at the top left
// giving the window's size.
//
//     toravel-example-glfw         (Esc or closing a window quits)
#include <GLFW/glfw3.h>

#include <initializer_list>

#include <textoverlay/textoverlay.h>

namespace {

struct Corner {
    float x;
    float y;
    const char* name;
};

constexpr Corner corners[] = {{-0.6f, -0.5f, "A"}, {0.6f, -0.5f, "B"}, {0.0f, 0.6f, "C"}};

void onKey(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/) {
    if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS) {
        glfwSetWindowShouldClose(window, GLFW_TRUE);
    }
}

// One frame of a window: its own colours, the turning triangle and the text.
void drawFrame(GLFWwindow* window, float angle, const float colour[3]) {
    glfwMakeContextCurrent(window);
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(angle, 0.0f, 0.0f, 1.0f);

    glColor3fv(colour);
    glBegin(GL_LINE_LOOP);
    for (const Corner& corner : corners) {
        glVertex2f(corner.x, corner.y);
    }
    glEnd();

    // A label at each corner, starting at it.
    glColor3f(1.0f, 1.0f, 1.0f);
    for (const Corner& corner : corners) {
        textoverlaySetAnchor(corner.x, corner.y, 0.0f);
        textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "%s (%.1f, %.1f)", corner.name, corner.x,
                        corner.y);
    }

    // Three lines centred under the triangle, each on its own centre.
    glLoadIdentity();
    textoverlaySetAnchor(0.0f, -0.7f, 0.0f);
    textoverlaySetAlignment(0);
    textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 0, "turned by\n%.0f degrees\nin this window", angle);
    textoverlaySetAnchor(0.0f, 0.85f, 0.0f);
    textoverlayDraw(TEXTOVERLAY_FONT_GREEK, 0, "abg");
    textoverlaySetAlignment(3);

    textoverlayDrawAt(6.0f, 6.0f, TEXTOVERLAY_FONT_SMALL, "%d x %d", width, height);
    glfwSwapBuffers(window);
}

}  // namespace

int main() {
    if (glfwInit() != GLFW_TRUE) {
        return 1;
    }
    GLFWwindow* first = glfwCreateWindow(360, 300, "textoverlay: GLFW, first", nullptr, nullptr);
    GLFWwindow* second = glfwCreateWindow(300, 300, "textoverlay: GLFW, second", nullptr, nullptr);
    if (first == nullptr || second == nullptr) {
        glfwTerminate();
        return 1;
    }
    glfwSetWindowPos(first, 40, 40);
    glfwSetWindowPos(second, 420, 40);
    glfwSetKeyCallback(first, onKey);
    glfwSetKeyCallback(second, onKey);

    const float yellow[3] = {1.0f, 0.85f, 0.2f};
    const float cyan[3] = {0.3f, 0.9f, 1.0f};
    float angle = 0.0f;
    while (!glfwWindowShouldClose(first) && !glfwWindowShouldClose(second)) {
        drawFrame(first, angle, yellow);
        drawFrame(second, -angle, cyan);
        angle += 0.5f;
        glfwPollEvents();
    }

    // Each context gives its fonts back before its window goes.
    for (GLFWwindow* window : {first, second}) {
        glfwMakeContextCurrent(window);
        textoverlayReleaseFonts();
    }
    glfwDestroyWindow(second);
    glfwDestroyWindow(first);
    glfwTerminate();
    return 0;
}
