// The model's axes, their labels and the optional reference grid.
#include "textoverlay/textoverlay.h"
#include "viewer/viewer.h"

namespace {

// One unit axis: its colour, its tip and where its label is anchored, 0.05 beyond the tip
// along the axis and 0.05 off along the other two.
struct Axis {
    const float* colour;
    Vector3 tip;
    Vector3 labelAnchor;
    const char* label;
};

const Axis axes[3] = {
    {colorYellow, {1.0f, 0.0f, 0.0f}, {1.05f, 0.05f, 0.05f}, "x"},
    {colorCyan, {0.0f, 1.0f, 0.0f}, {0.05f, 1.05f, 0.05f}, "y"},
    {colorMagenta, {0.0f, 0.0f, 1.0f}, {0.05f, 0.05f, 1.05f}, "z"},
};

// The grid's lines from the geometry table, in the model's plane z = 0.
void drawGrid(Renderer& renderer) {
    rendererColour(renderer, colorGrey);
    drawModelLines(renderer, ModelKind::Grid);
}

}  // namespace

void drawAxes(Renderer& renderer, const ToravelState& state) {
    // Lines and labels show flat colours; the caller's lighting comes back at the end.
    const bool lightingWasOn = rendererEnabled(renderer, RenderCapability::Lighting);
    rendererEnable(renderer, RenderCapability::Lighting, false);

    // A label whose start falls outside the window is left out whole, not clipped at the edge.
    const int edgeModeWas = textoverlayEdgeMode();
    textoverlaySetEdgeMode(TEXTOVERLAY_EDGE_SKIP);

    rendererPushMatrix(renderer);
    {  // the model frame
        for (const Axis& axis : axes) {
            rendererColour(renderer, axis.colour);
            rendererBegin(renderer, RenderPrimitive::Lines);
            rendererVertex(renderer, 0.0f, 0.0f, 0.0f);
            rendererVertex(renderer, axis.tip.x, axis.tip.y, axis.tip.z);
            rendererEnd(renderer);
            // The label takes the axis colour: the raster colour is fixed at the anchor.
            rendererTextAnchor(renderer, axis.labelAnchor.x, axis.labelAnchor.y,
                               axis.labelAnchor.z);
            textoverlayDraw(TEXTOVERLAY_FONT_NORMAL, 1, "%s", axis.label);
        }
        if (state.view.gridOn != 0) {
            drawGrid(renderer);
        }
    }
    rendererPopMatrix(renderer);  // the model frame

    textoverlaySetEdgeMode(edgeModeWas);
    if (lightingWasOn) {
        rendererEnable(renderer, RenderCapability::Lighting, true);
    }
}
