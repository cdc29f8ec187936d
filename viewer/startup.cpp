// Start-up of the viewer: the window, the fixed light and material, the callbacks.
#include <cstdio>

#include "viewer/viewer.h"

ToravelState toravel;

namespace {

// Asks GLUT for the display mode of every window: GLUT's usual depth buffer, or one of `bits`
// bits.
void requestDisplayMode(int bits) {
    if (bits == 0) {
        platformInitDisplayMode(PLATFORM_RGB | PLATFORM_DOUBLE | PLATFORM_DEPTH);
        return;
    }
    char mode[48];
    std::snprintf(mode, sizeof mode, "rgb double depth=%d", bits);
    platformInitDisplayString(mode);
}

// Notes the bits the current window's depth buffer has, and says so when they are not those
// asked for (a GLUT may take "depth" as any depth buffer and leave the count to the driver).
void checkDepthBuffer(Renderer& renderer, DepthBuffer& depthBuffer, int asked) {
    const int bits = rendererDepthBits(renderer);
    depthBuffer.bits = bits;
    if (asked != 0 && bits != asked) {
        std::fprintf(stderr,
                     "toravel-viewer: a depth buffer of %d bits cannot be had; the window has "
                     "one of %d bits\n",
                     asked, bits);
    }
}

}  // namespace

bool startViewer(int* argc, char** argv, int depthBits, RendererBackend backend) {
    WindowPlacement placement;
    if (!readWindowPlacement(*argc, argv, placement)) {
        return false;
    }
    platformInit(argc, argv);
    requestDisplayMode(depthBits);
    ToravelState& state = toravel;
    state.depthBuffer.asked = depthBits;
    platformAskDepthBits(depthBits);  // the configurations offered follow it
    state.rendererBackend = backend;
    platformAskCoreContext(backend == RendererBackend::Shaders);
    applyWindowPlacement(placement);
    platformCreateWindow("Toravel OpenGL");
    watchWindow(true);
    fitFirstWindowToScreen();
    if (!rendererStart(state.frameRenderer, backend)) {
        return false;
    }
    checkDepthBuffer(state.frameRenderer, state.depthBuffer, depthBits);

    initLighting(state.frameRenderer);

    platformOnKeyboard(onKeyboard);
    platformOnSpecialKey(onSpecialKey);
    platformOnMouse(onMouse);
    platformOnMotion(onMotion);
    platformOnDisplay(onDisplay);
    platformOnReshape(onReshape);
    platformOnPassiveMotion(onPassiveMotion);
    platformOnWindowStatus(onWindowStatus);
    platformOnEntry(onEntry);
    platformOnClose(forgetWindow);  // GLUT destroys the window itself: no fault
    return true;
}

void initLighting(Renderer& renderer) {
    static constexpr float purple[4] = {0.5f, 0.2f, 0.6f, 1.0f};
    static constexpr float fromUpperRightFront[4] = {1.0f, 1.0f, 1.0f, 0.0f};

    rendererMaterialDiffuse(renderer, purple);
    rendererLightPosition(renderer, fromUpperRightFront);
    rendererEnable(renderer, RenderCapability::Light0, true);
    rendererColour(renderer, purple);
    rendererEnable(renderer, RenderCapability::DepthTest, true);
    rendererEnable(renderer, RenderCapability::Normalize, true);
}
