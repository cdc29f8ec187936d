// The fixture of the viewer's tests: the viewer's own window, opened by its real start-up
// once per process, and a fresh view state for every test.
#pragma once

#include <gtest/gtest.h>

#include "gl_test_support.h"
#include "viewer/viewer.h"

class ViewerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool started = false;
        if (!started) {
            started = true;
            static char programName[] = "toravel-viewer-tests";
            static char* arguments[] = {programName, nullptr};
            int argumentCount = 1;
            testsupport::waitForDisplay();
            startViewer(&argumentCount, arguments);
            testsupport::pumpUntil([] { return glutGet(GLUT_WINDOW_WIDTH) == 200; });
        }
    }

    void SetUp() override {
        toravel.view = ViewState{};
        if (glutGet(GLUT_WINDOW_WIDTH) != 200 || glutGet(GLUT_WINDOW_HEIGHT) != 200) {
            ASSERT_TRUE(testsupport::resizeCurrentWindow(200, 200));
        }
        testsupport::pumpEvents(10);
    }

    void TearDown() override {
        EXPECT_NO_GL_ERROR();
    }
};
