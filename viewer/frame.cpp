// One frame of the viewer: the camera set-up, the model transform, the cube.
#include <unistd.h>

#include <cstdio>

#include "viewer/viewer.h"

void applyModelTransform(Renderer& renderer, const ToravelState& state) {
    const Vector3& t = state.view.translation;
    rendererTranslate(renderer, t.x, t.y, t.z);
    rendererRotate(renderer, state.view.angleX, 1.0f, 0.0f, 0.0f);
    rendererRotate(renderer, state.view.angleY, 0.0f, 1.0f, 0.0f);
    rendererScale(renderer, state.view.scale, state.view.scale, state.view.scale);
}

void frameMatrices(Renderer& renderer, const ToravelState& state, const CameraSetup& camera,
                   double projection[16], double modelview[16]) {
    rendererMatrixMode(renderer, RenderMatrix::Projection);
    rendererPushMatrix(renderer);
    {  // this window's projection
        rendererMatrixMode(renderer, RenderMatrix::ModelView);
        rendererPushMatrix(renderer);
        {  // this window's model-view matrix
            applyCameraSetup(renderer, camera);
            applyModelTransform(renderer, state);
            rendererGetMatrix(renderer, RenderMatrix::Projection, projection);
            rendererGetMatrix(renderer, RenderMatrix::ModelView, modelview);
        }
        rendererPopMatrix(renderer);  // this window's model-view matrix
        rendererMatrixMode(renderer, RenderMatrix::Projection);
    }
    rendererPopMatrix(renderer);  // this window's projection
    rendererMatrixMode(renderer, RenderMatrix::ModelView);
}

FrameSetup frameSetup(Renderer& renderer, const ToravelState& state) {
    FrameSetup frame;
    frame.issued = issuedCamera(state.view.camera, state.view.stretchFixed, state.window.width,
                                state.window.height);
    frameMatrices(renderer, state, frame.issued, frame.projection, frame.modelView);
    frame.viewport = {0, 0, state.window.width, state.window.height};
    return frame;
}

void drawFrame(Renderer& renderer, const ToravelState& state, const FrameSetup& frame) {
    rendererClearColour(renderer, 0.6f, 0.6f, 0.6f, 1.0f);
    rendererClear(renderer, true, true);

    const ViewportRect& viewport = frame.viewport;
    rendererViewport(renderer, viewport.x, viewport.y, viewport.width, viewport.height);

    applyCameraSetup(renderer, frame.issued);
    drawModel(renderer, state);
}

void drawModel(Renderer& renderer, const ToravelState& state) {
    // Directional, so the eye placement's translation leaves its direction as at start-up.
    static constexpr float fromUpperRightFront[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    rendererLightPosition(renderer, fromUpperRightFront);
    if (state.view.lightingOn != 0) {
        rendererEnable(renderer, RenderCapability::Lighting, true);
    } else {
        rendererEnable(renderer, RenderCapability::Lighting, false);
    }

    rendererPushMatrix(renderer);
    {  // the model's own frame
        applyModelTransform(renderer, state);
        drawAxes(renderer, state);
        drawModelShape(renderer, state);
    }
    rendererPopMatrix(renderer);  // back to the eye placement
}

void onReshape(int width, int height) {
    ToravelState& state = toravel;
    state.window.width = width;
    state.window.height = height;
    if (state.follower != nullptr) {
        state.follower();  // the window's size is part of what the other windows show
    }
}

void viewStateChanged(const ToravelState& state) {
    platformRedisplay();
    if (state.follower != nullptr) {
        state.follower();
    }
}

void onDisplay() {
    // A window gone, or larger than the program draws, is neither drawn nor presented: the
    // driver would work on a drawable it cannot hold.
    if (!currentWindowDrawable()) {
        return;
    }
    ToravelState& state = toravel;
    Renderer& renderer = state.frameRenderer;
    const FrameSetup frame = frameSetup(renderer, state);
    drawFrame(renderer, state, frame);
    if (state.overlay != nullptr) {
        state.overlay(renderer, state, frame);
    }
    rendererFlush(renderer);
    if (!currentWindowDrawable()) {
        return;
    }
    platformSwapBuffers();
    reportGlError(renderer);
    reportFrameDrawn();
}

namespace {

// A part's vertices as filled quads in its own colour (the squares).
void drawFilledPart(Renderer& renderer, const ModelGeometry& model, const ModelPart& part) {
    rendererColour(renderer, part.colour);
    rendererBegin(renderer, RenderPrimitive::Quads);
    for (int i = part.firstVertex; i < part.firstVertex + part.vertexCount; ++i) {
        rendererVertex(renderer, model.vertices[i].x, model.vertices[i].y, model.vertices[i].z);
    }
    rendererEnd(renderer);
}

}  // namespace

void drawModelLines(Renderer& renderer, ModelKind kind) {
    const ModelGeometry& model = modelGeometry(kind);
    rendererBegin(renderer, RenderPrimitive::Lines);
    for (int i = 0; i < model.lineCount; ++i) {
        const ModelPoint& from = model.vertices[model.lines[i].from];
        const ModelPoint& to = model.vertices[model.lines[i].to];
        rendererVertex(renderer, from.x, from.y, from.z);
        rendererVertex(renderer, to.x, to.y, to.z);
    }
    rendererEnd(renderer);
}

void drawModelShape(Renderer& renderer, const ToravelState& state) {
    const ModelGeometry& model = modelGeometry(state.view.model);
    switch (state.view.model) {
        case ModelKind::CubeAndAxes:
            drawCube(renderer);
            return;
        case ModelKind::RowOfCubes:
            for (int i = 0; i < model.partCount; ++i) {
                const ModelPoint& centre = model.parts[i].centre;
                rendererPushMatrix(renderer);
                {  // the i-th cube, farther along the model's -z
                    rendererTranslate(renderer, centre.x, centre.y, centre.z);
                    drawCube(renderer);
                }
                rendererPopMatrix(renderer);  // the model frame
            }
            return;
        case ModelKind::Grid:
            return;  // the axes draw the grid while `gridOn` is set
        case ModelKind::Teapot:
            rendererWireTeapot(renderer, TEAPOT_SIZE);
            return;
        case ModelKind::NearlyCoplanarSquares:
            rendererPushState(renderer,
                              RENDER_LIGHTING_BIT | RENDER_CURRENT_BIT | RENDER_ENABLE_BIT);
            {  // flat colours, so that the fight between the two shows
                rendererEnable(renderer, RenderCapability::Lighting, false);
                // The back square (the second part) first: where both depths come out the
                // same, the front one, drawn second, fails GL_LESS and the back one's colour
                // shows through.
                for (int i = model.partCount - 1; i >= 0; --i) {
                    drawFilledPart(renderer, model, model.parts[i]);
                }
            }
            rendererPopState(renderer);  // lighting and the current colour as they were
            return;
    }
}

void drawCube(Renderer& renderer) {
    rendererPushMatrix(renderer);
    {  // edges of 1.3 centred on the model's origin
        rendererWireCube(renderer, CUBE_EDGE);
    }
    rendererPopMatrix(renderer);  // the model frame, untouched
}

void reportGlError(Renderer& renderer) {
    const int error = rendererError(renderer);
    if (error != 0) {
        // Never waits for a reader: a line that cannot go at once is dropped.
        char line[48];
        std::snprintf(line, sizeof line, "Attention, erreur OpenGL %d\n", error);
        writeLineWithoutBlocking(STDOUT_FILENO, line);
    }
}
