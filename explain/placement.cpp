// Where the explaining windows open: arithmetic on rectangles only, no window system.
//
// A window that does not cover the main window lies wholly right of it, below it, left of it or
// above it. The placement puts each explaining window on one of those four sides: those on the
// right or the left in a column, those below or above in a row, each column or row beside the
// main window (moved along it as far as it needs to stay on the screen) or from the screen's
// edge. It tries every such arrangement, gap and size, and keeps the one that leaves the
// least-shrunk window largest.
#include <algorithm>
#include <cmath>

#include "explain/explain.h"

namespace {

// A window's rectangle with its frame, on the screen.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

enum Side { RIGHT, BELOW, LEFT, ABOVE, SIDE_COUNT };

// One arrangement: the side of each window, the order in which the windows follow one another
// along a column or row, and for each side whether it starts beside the main window or from the
// screen's edge.
struct Arrangement {
    int side[EXPLAIN_WINDOW_COUNT] = {};
    int order[EXPLAIN_WINDOW_COUNT] = {0, 1, 2};
    bool fromEdge[SIDE_COUNT] = {};
};

// Whether two boxes keep at least `gap` pixels apart along one axis.
bool apart(const Box& a, const Box& b, int gap) {
    return a.x + a.width + gap <= b.x || b.x + b.width + gap <= a.x ||
           a.y + a.height + gap <= b.y || b.y + b.height + gap <= a.y;
}

// Lays the windows (sizes with their frames) out around the main window's box; false when one
// would leave the screen or come closer than `gap` to another.
bool layOut(const Arrangement& arrangement, const Box& main, const WindowSize& screen,
            const WindowSize outer[], int gap, Box placed[]) {
    // Each side's column or row: its length along the main window's edge.
    int length[SIDE_COUNT] = {};
    int count[SIDE_COUNT] = {};
    for (int i = 0; i < EXPLAIN_WINDOW_COUNT; ++i) {
        const int side = arrangement.side[i];
        const bool column = side == RIGHT || side == LEFT;
        length[side] += (count[side] > 0 ? gap : 0) + (column ? outer[i].height : outer[i].width);
        ++count[side];
    }
    int along[SIDE_COUNT] = {};  // where each column or row starts
    for (int side = 0; side < SIDE_COUNT; ++side) {
        const bool column = side == RIGHT || side == LEFT;
        const int room = column ? screen.height : screen.width;
        if (length[side] > room) {
            return false;
        }
        const int beside = column ? main.y : main.x;
        along[side] = arrangement.fromEdge[side] ? 0 : std::clamp(beside, 0, room - length[side]);
    }
    for (const int i : arrangement.order) {
        const int side = arrangement.side[i];
        Box& box = placed[i];
        box.width = outer[i].width;
        box.height = outer[i].height;
        switch (side) {
            case RIGHT:
                box.x = main.x + main.width + gap;
                box.y = along[side];
                along[side] += box.height + gap;
                break;
            case LEFT:
                box.x = main.x - gap - box.width;
                box.y = along[side];
                along[side] += box.height + gap;
                break;
            case BELOW:
                box.x = along[side];
                box.y = main.y + main.height + gap;
                along[side] += box.width + gap;
                break;
            default:
                box.x = along[side];
                box.y = main.y - gap - box.height;
                along[side] += box.width + gap;
                break;
        }
        if (box.x < 0 || box.y < 0 || box.x + box.width > screen.width ||
            box.y + box.height > screen.height) {
            return false;
        }
    }
    for (int i = 0; i < EXPLAIN_WINDOW_COUNT; ++i) {
        for (int j = 0; j < i; ++j) {
            if (!apart(placed[i], placed[j], gap)) {
                return false;
            }
        }
    }
    return true;
}

// The windows' sizes at a scale of the outside and clip-space views (of their natural sizes
// grown with the text by `growth`) and a size of the numbers window, with the frame added.
void outerSizes(double growth, double scale, const WindowSize& numbers, const WindowFrame& frame,
                WindowSize sizes[], WindowSize outer[]) {
    const auto scaled = [growth, scale](const WindowSize& natural) {
        return WindowSize{static_cast<int>(std::floor(natural.width * growth * scale)),
                          static_cast<int>(std::floor(natural.height * growth * scale))};
    };
    sizes[0] = scaled(OUTSIDE_NATURAL_SIZE);
    sizes[1] = numbers;
    sizes[2] = scaled(CLIP_NATURAL_SIZE);
    for (int i = 0; i < EXPLAIN_WINDOW_COUNT; ++i) {
        outer[i] = {sizes[i].width + frame.left + frame.right,
                    sizes[i].height + frame.top + frame.bottom};
    }
}

// What an arrangement's order means: the windows of each side in turn, in the order they follow
// one another there. Orders with the same meaning are tried once.
int orderMeaning(const Arrangement& arrangement) {
    int meaning = 0;
    for (int side = 0; side < SIDE_COUNT; ++side) {
        for (const int i : arrangement.order) {
            if (arrangement.side[i] == side) {
                meaning = meaning * 4 + i + 1;
            }
        }
    }
    return meaning;
}

// How good a placement is: its least-shrunk window first, then the views' scale, then the
// numbers window's size; a larger gap only where these are equal.
bool better(double scale, double quality, const ExplainPlacement& than) {
    const double least = std::min(scale, quality);
    const double thanLeast = std::min(than.viewScale, than.numbersQuality);
    if (least != thanLeast) {
        return least > thanLeast;
    }
    if (scale != than.viewScale) {
        return scale > than.viewScale;
    }
    return quality > than.numbersQuality;
}

}  // namespace

ExplainPlacement placeExplainWindows(const PlacementRequest& request) {
    // An unknown screen takes any place as on it.
    constexpr int UNKNOWN_SCREEN = 32767;  // the largest coordinate X has
    const WindowSize screen{request.screen.width > 0 ? request.screen.width : UNKNOWN_SCREEN,
                            request.screen.height > 0 ? request.screen.height : UNKNOWN_SCREEN};
    const WindowFrame& frame = request.frame;
    // The main window at its largest, where GLUT put it, with its frame, on the screen.
    Box main{
        std::max(request.main.x, 0), std::max(request.main.y, 0),
        std::max(request.main.width, request.largestPreset.width) + frame.left + frame.right,
        std::max(request.main.height, request.largestPreset.height) + frame.top + frame.bottom};
    main.width = std::max(0, std::min(main.width, screen.width - main.x));
    main.height = std::max(0, std::min(main.height, screen.height - main.y));

    NumbersSizeChoice numbers[NUMBERS_SIZE_CHOICE_MAX];
    const int numbersCount =
        numbersSizeChoices(request.probe, request.depthLines, request.textStep, numbers);
    // The outside and clip-space views grow with the text, so that their labels and headings keep
    // their room, and shrink no smaller than at size 1 on the same screen: larger text never
    // takes their room.
    const double growth = explainTextAt(request.textStep).factor;
    double leastScale = LEAST_VIEW_SCALE / growth;
    if (growth > 1.0) {
        PlacementRequest first = request;
        first.textStep = 0;
        leastScale = std::max(leastScale, placeExplainWindows(first).viewScale / growth);
    }

    ExplainPlacement best;
    best.viewScale = 0.0;
    best.numbersQuality = 0.0;
    WindowSize sizes[EXPLAIN_WINDOW_COUNT];
    WindowSize outer[EXPLAIN_WINDOW_COUNT];
    Box placed[EXPLAIN_WINDOW_COUNT];
    const auto keep = [&](const Arrangement& arrangement, int gap, double scale,
                          const NumbersSizeChoice& choice) {
        outerSizes(growth, scale, choice.size, frame, sizes, outer);
        layOut(arrangement, main, screen, outer, gap, placed);
        best.viewScale = scale;
        best.numbersQuality = choice.quality;
        best.gap = gap;
        best.clear = true;
        for (int i = 0; i < EXPLAIN_WINDOW_COUNT; ++i) {
            best.windows[i] =
                WindowPlacement{placed[i].x, placed[i].y, sizes[i].width, sizes[i].height};
        }
    };

    for (const int gap : {EXPLAIN_GAP, EXPLAIN_SMALL_GAP, EXPLAIN_LEAST_GAP}) {
        for (int c = 0; c < numbersCount; ++c) {
            const NumbersSizeChoice& choice = numbers[c];
            const bool natural = best.viewScale >= 1.0 && best.numbersQuality >= choice.quality;
            if (natural ||
                std::min(1.0, choice.quality) < std::min(best.viewScale, best.numbersQuality)) {
                continue;  // cannot do better than what is kept
            }
            const auto fits = [&](const Arrangement& arrangement, double scale) {
                outerSizes(growth, scale, choice.size, frame, sizes, outer);
                return layOut(arrangement, main, screen, outer, gap, placed);
            };
            // Sides in the order right, below, left, above, the first window's side changing
            // slowest, so that a column to the right is tried first.
            for (int sides = 0; sides < 64; ++sides) {
                Arrangement arrangement;
                arrangement.side[0] = sides / 16;
                arrangement.side[1] = sides / 4 % 4;
                arrangement.side[2] = sides % 4;
                int tried[6] = {};  // the meanings of the orders tried, one per permutation
                int triedCount = 0;
                do {
                    const int meaning = orderMeaning(arrangement);
                    if (std::find(tried, tried + triedCount, meaning) != tried + triedCount) {
                        continue;
                    }
                    tried[triedCount++] = meaning;
                    for (int edges = 0; edges < 16; ++edges) {
                        bool used = true;
                        for (int side = 0; side < SIDE_COUNT; ++side) {
                            arrangement.fromEdge[side] = (edges >> side & 1) != 0;
                            const int* const first = arrangement.side;
                            const int* const end = first + EXPLAIN_WINDOW_COUNT;
                            used = used && (!arrangement.fromEdge[side] ||
                                            std::find(first, end, side) != end);
                        }
                        if (!used || !fits(arrangement, leastScale)) {
                            continue;
                        }
                        // The largest scale that fits, to a pixel of the outside view.
                        double low = leastScale;
                        double high = 1.0;
                        if (fits(arrangement, high)) {
                            low = high;
                        }
                        while (high - low > 0.5 / OUTSIDE_NATURAL_SIZE.width) {
                            const double middle = (low + high) / 2.0;
                            (fits(arrangement, middle) ? low : high) = middle;
                        }
                        if (better(low, choice.quality, best)) {
                            keep(arrangement, gap, low, choice);
                        }
                    }
                } while (std::next_permutation(arrangement.order,
                                               arrangement.order + EXPLAIN_WINDOW_COUNT));
            }
        }
    }
    if (best.clear) {
        return best;
    }
    // No room anywhere: the smallest sizes in a row below the main window, each on the screen.
    const NumbersSizeChoice& smallest = numbers[numbersCount - 1];
    outerSizes(growth, leastScale, smallest.size, frame, sizes, outer);
    int x = main.x;
    for (int i = 0; i < EXPLAIN_WINDOW_COUNT; ++i) {
        WindowPlacement& window = best.windows[i];
        window.width = sizes[i].width;
        window.height = sizes[i].height;
        window.x = std::clamp(x, 0, std::max(0, screen.width - outer[i].width));
        window.y = std::clamp(main.y + main.height + EXPLAIN_GAP, 0,
                              std::max(0, screen.height - outer[i].height));
        x += outer[i].width + EXPLAIN_GAP;
    }
    best.viewScale = leastScale;
    best.numbersQuality = smallest.quality;
    best.gap = EXPLAIN_GAP;
    return best;
}
