// Runs the benchmarks in a GLUT window and prints, after Google Benchmark's own report, a
// summary table of every figure beside its baseline from the same run (medians when the run
// has repetitions), also written as text and JSON (TORAVEL_BENCH_SUMMARY names the files,
// default bench-summary.txt and bench-summary.json).
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

// Opens a double-buffered window with a depth buffer, beside the others, and waits for it.
int openWindow(const char* title, int width, int height, int x) {
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    // Every window sits 50 pixels from the top, and x sets them side by side: the bench window at
    // 50 is 200 wide, so it ends at 250, before the text window at 300.
    glutInitWindowPosition(x, 50);
    const int window = glutCreateWindow(title);
    glutDisplayFunc([] {});  // the benchmarks draw when they choose
    // Fifty passes of freeglut's event loop let the new window be mapped and its first events
    // handled before a benchmark draws into it. The count is fixed; nothing waits for a particular
    // event.
    for (int i = 0; i < 50; ++i) {
        glutMainLoopEvent();
    }
    // The viewport is set in the new window's context, which glutCreateWindow has just made
    // current.
    glViewport(0, 0, width, height);
    return window;
}

}  // namespace

// The function-local static opens the window only on the first call. Every call, that one
// included, makes it the current window, so the caller's GL calls go to its context.
int bench::benchWindow() {
    static const int window = openWindow("Toravel OpenGL benchmarks", 200, 200, 50);
    glutSetWindow(window);
    return window;
}

// Works as benchWindow does, but at x 300 and at the text window's size, so the two windows keep
// apart.
int bench::textWindow() {
    static const int window =
        openWindow("Toravel OpenGL text benchmarks", TEXT_WINDOW_WIDTH, TEXT_WINDOW_HEIGHT, 300);
    glutSetWindow(window);
    return window;
}

namespace {

// What the summary keeps of one run. Every field but seconds is filled only when the run reported
// the matching counters, both of a pair together. Otherwise the time fields stay 0 and the
// allocation fields stay -1, which stands for not measured.
struct Figure {
    double seconds = 0.0;  // real (or manual) time per iteration
    double allocationsPerFrame = -1.0;
    double frameMicroseconds = 0.0;  // frames timed in turn with the floor: medians
    double floorMicroseconds = 0.0;
    double atlasMicroseconds = 0.0;  // a core context's output and the bitmaps', in turn
    double bitmapsMicroseconds = 0.0;
    double shadersMicroseconds = 0.0;  // the shader backend's frames and the fixed one's, in turn
    double fixedMicroseconds = 0.0;
    double shadersAllocations = -1.0;  // per frame
    double fixedAllocations = -1.0;
};

// One line of the summary table: a figure and its baseline in the same unit. writeSummary derives
// the ratio value / baseline and checks it against target.
struct SummaryRow {
    std::string figure;
    double value;
    std::string baselineName;
    double baseline;
    std::string unit;
    double target;  // the highest ratio allowed; 0 when the row is for information
};

std::string formatNumber(double value) {
    char text[32];
    // Fewer decimals for larger values: 1234.5 prints as 1235, 42.37 as 42.4, and 3.14159 as 3.14.
    std::snprintf(text, sizeof text, value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
    return text;
}

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // The console reporter prints the runs first. Then a Figure is recorded for each run name.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Only plain runs and median aggregates pass. Mean, standard deviation and any other
            // aggregate are dropped.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) {
                continue;
            }
            // Names are built as the lookups in summaryRows expect them, such as BM_ViewerFrame/3:
            // the function name, then a slash and the arguments when there are any.
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) {
                name += "/" + run.run_name.args;
            }
            // A plain run is kept only if nothing is stored for the name yet, while a median
            // always overwrites. So with repetitions the median ends up as the figure, whichever
            // order the runs arrive in, and without them the first run stays.
            if (!median && figures_.count(name) != 0) {
                continue;
            }
            Figure figure;
            // Adjusted real time is given in the run's time unit, and dividing by that unit's
            // multiplier gives seconds. For example, 1500 in microseconds becomes 0.0015 s.
            figure.seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto counter = run.counters.find("allocations_per_frame");
            if (counter != run.counters.end()) {
                figure.allocationsPerFrame = counter->second.value;
            }
            const auto frame = run.counters.find("frame_us");
            const auto floor = run.counters.find("floor_us");
            if (frame != run.counters.end() && floor != run.counters.end()) {
                figure.frameMicroseconds = frame->second.value;
                figure.floorMicroseconds = floor->second.value;
            }
            const auto atlas = run.counters.find("atlas_us");
            const auto bitmaps = run.counters.find("bitmaps_us");
            if (atlas != run.counters.end() && bitmaps != run.counters.end()) {
                figure.atlasMicroseconds = atlas->second.value;
                figure.bitmapsMicroseconds = bitmaps->second.value;
            }
            const auto shaders = run.counters.find("shaders_us");
            const auto fixed = run.counters.find("fixed_us");
            // The two allocation counters are read with at() only once shaders_us and fixed_us are
            // found. timeBackendsInTurn sets all four counters together.
            if (shaders != run.counters.end() && fixed != run.counters.end()) {
                figure.shadersMicroseconds = shaders->second.value;
                figure.fixedMicroseconds = fixed->second.value;
                figure.shadersAllocations = run.counters.at("shaders_allocations_per_frame").value;
                figure.fixedAllocations = run.counters.at("fixed_allocations_per_frame").value;
            }
            figures_[name] = figure;
        }
    }

    // Runs once, after every benchmark has been reported, so the summary sees all the figures of
    // the run.
    void Finalize() override {
        ConsoleReporter::Finalize();
        writeSummary(summaryRows());
    }

private:
    bool has(const std::string& name) const {
        return figures_.count(name) != 0;
    }
    // Seconds per iteration, given in microseconds. Callers check has() first, because at() throws
    // std::out_of_range for a name that is absent.
    double micro(const std::string& name) const {
        return figures_.at(name).seconds * 1e6;
    }

    // Rows appear in a fixed order, and a row is added only when both its figure and its baseline
    // ran. A run filtered to a few benchmarks therefore gives a shorter table.
    std::vector<SummaryRow> summaryRows() const {
        std::vector<SummaryRow> rows;
        for (int mode = 0; mode < 7; ++mode) {
            const std::string name = "BM_FrameAgainstFloorInTurn/" + std::to_string(mode);
            if (has(name)) {
                const Figure& figure = figures_.at(name);
                // A target of 1.2 lets the viewer's frame take at most 1.2 times the floor frame's
                // median, both timed in turn.
                rows.push_back({"frame, camera set-up " + std::to_string(mode),
                                figure.frameMicroseconds, "floor frame, in turn",
                                figure.floorMicroseconds, "us", 1.2});
            }
        }
        // The shader backend in a 3.3 core context against the fixed one in a compatibility
        // context, frame for frame, and the allocations either makes per frame.
        std::vector<std::string> backendRuns;
        std::vector<std::string> backendTexts;
        for (int mode = 0; mode < 7; ++mode) {
            backendRuns.push_back("BM_MainFrameShadersAgainstFixed/" + std::to_string(mode));
            backendTexts.push_back("main window frame, set-up " + std::to_string(mode) +
                                   ", shaders, 3.3 core");
        }
        const char* views[3] = {"outside view", "clip-space view", "numbers view"};
        for (int view = 0; view < 3; ++view) {
            backendRuns.push_back("BM_ExplainViewShadersAgainstFixed/" + std::to_string(view));
            backendTexts.push_back(std::string(views[view]) + " frame, shaders, 3.3 core");
        }
        // Both start at -1, so when no backend run is present the check below leaves the
        // allocation row out. Otherwise each ends as the most allocations per frame over the runs
        // found.
        double shadersAllocations = -1.0;
        double fixedAllocations = -1.0;
        for (size_t i = 0; i < backendRuns.size(); ++i) {
            if (has(backendRuns[i])) {
                const Figure& figure = figures_.at(backendRuns[i]);
                rows.push_back({backendTexts[i], figure.shadersMicroseconds,
                                "fixed, compatibility, in turn", figure.fixedMicroseconds, "us",
                                1.0});
                shadersAllocations = std::max(shadersAllocations, figure.shadersAllocations);
                fixedAllocations = std::max(fixedAllocations, figure.fixedAllocations);
            }
        }
        if (shadersAllocations >= 0.0) {
            rows.push_back({"heap allocations per frame, shaders (most of the frames above)",
                            shadersAllocations, "fixed", fixedAllocations, "count", 0.0});
        }
        // A target of 0.5 asks that the labels take at most half the time of drawing them with
        // glRasterPos and glutBitmapString.
        if (has("BM_AxisLabels") && has("BM_GlutStringAxisLabels")) {
            rows.push_back({"three axis labels", micro("BM_AxisLabels"),
                            "glRasterPos + glutBitmapString", micro("BM_GlutStringAxisLabels"),
                            "us", 0.5});
        }
        if (has("BM_ScatterLabels") && has("BM_GlutStringScatterLabels")) {
            rows.push_back({"200 labels at 3D points", micro("BM_ScatterLabels"),
                            "glRasterPos + glutBitmapString", micro("BM_GlutStringScatterLabels"),
                            "us", 0.5});
        }
        const struct {
            const char* ours;
            const char* text;
        } coreScatter[] = {
            {"BM_ScatterLabelsCore/0", "200 labels at 3D points, 3.3 core, one by one"},
            {"BM_ScatterLabelsCore/1", "200 labels at 3D points, 3.3 core, in a batch"}};
        // Both core variants, one by one and batched, are measured against the same
        // compatibility-context baseline.
        for (const auto& scatter : coreScatter) {
            if (has(scatter.ours) && has("BM_GlutStringScatterLabels")) {
                rows.push_back({scatter.text, micro(scatter.ours), "glRasterPos + glutBitmapString",
                                micro("BM_GlutStringScatterLabels"), "us", 0.5});
            }
        }
        // Run names here look like BM_DrawText/70. glutBitmapString is the target-bearing baseline
        // (1.0), and the glBitmap loop is shown for information only (target 0).
        for (const int length : {10, 70, 1999}) {
            std::string suffix = "/";
            suffix += std::to_string(length);
            const std::string ours = "BM_DrawText" + suffix;
            const std::string text = "drawText, " + std::to_string(length) + " characters";
            if (has(ours) && has("BM_GlutBitmapString" + suffix)) {
                rows.push_back({text, micro(ours), "glRasterPos + glutBitmapString",
                                micro("BM_GlutBitmapString" + suffix), "us", 1.0});
            }
            if (has(ours) && has("BM_GlBitmapLoop" + suffix)) {
                rows.push_back({text, micro(ours), "glBitmap loop",
                                micro("BM_GlBitmapLoop" + suffix), "us", 0.0});
            }
        }
        // Both times come from one benchmark that draws in turn, so they appear whenever that
        // benchmark ran.
        if (has("BM_DrawText70CoreAgainstBitmaps")) {
            const Figure& figure = figures_.at("BM_DrawText70CoreAgainstBitmaps");
            rows.push_back({"drawText, 70 characters, 3.3 core context", figure.atlasMicroseconds,
                            "display lists, compatibility, in turn", figure.bitmapsMicroseconds,
                            "us", 1.0});
        }
        // A 70-character UTF-8 line in a TrueType font against FTGL on the same font, size and
        // string.
        const struct {
            const char* ours;
            const char* text;
        } loadedLines[] = {
            {"BM_LoadedFontLine/0", "70-character UTF-8 line, TrueType, one-bit"},
            {"BM_LoadedFontLine/1", "70-character UTF-8 line, TrueType, anti-aliased"},
            {"BM_LoadedFontLineCore/0", "70-character UTF-8 line, TrueType, one-bit, 3.3 core"},
            {"BM_LoadedFontLineCore/1",
             "70-character UTF-8 line, TrueType, anti-aliased, 3.3 core"}};
        // Each line is set against two FTGL baselines: the bitmap font with a target of 0.5 and
        // the pixmap font with 1.0.
        for (const auto& line : loadedLines) {
            if (has(line.ours) && has("BM_FtglBitmapLine")) {
                rows.push_back({line.text, micro(line.ours), "FTGL bitmap font",
                                micro("BM_FtglBitmapLine"), "us", 0.5});
            }
            if (has(line.ours) && has("BM_FtglPixmapLine")) {
                rows.push_back({line.text, micro(line.ours), "FTGL pixmap font",
                                micro("BM_FtglPixmapLine"), "us", 1.0});
            }
        }
        if (has("BM_BuildFonts") && has("BM_DrawEveryGlyphOnce")) {
            rows.push_back({"buildFonts, one window", micro("BM_BuildFonts"),
                            "its 376 glyphs drawn once", micro("BM_DrawEveryGlyphOnce"), "us",
                            0.0});
        }
        if (has("BM_StartupViewer") && has("BM_StartupMinimalGlut")) {
            // micro() gives microseconds, so dividing by 1e3 gives milliseconds. A target of 1.1
            // lets the viewer start up to 10 percent slower than the minimal program.
            rows.push_back({"start-up to the first frame", micro("BM_StartupViewer") / 1e3,
                            "minimal GLUT program", micro("BM_StartupMinimalGlut") / 1e3, "ms",
                            1.1});
        }
        if (has("BM_FloorFrame")) {
            // highest starts at 0, so the row shows 0 when no BM_ViewerFrame run is present.
            double highest = 0.0;
            for (int mode = 0; mode < 7; ++mode) {
                const std::string name = "BM_ViewerFrame/" + std::to_string(mode);
                if (has(name)) {
                    highest = std::max(highest, figures_.at(name).allocationsPerFrame);
                }
            }
            rows.push_back({"heap allocations per frame (most of the 7 set-ups)", highest,
                            "floor frame", figures_.at("BM_FloorFrame").allocationsPerFrame,
                            "count", 0.0});
        }
        return rows;
    }

    // Prints the table to stdout and writes the same lines to the text file and the JSON file. A
    // file that fails to open is skipped without an error, and the other outputs go on.
    static void writeSummary(const std::vector<SummaryRow>& rows) {
        const char* prefix = std::getenv("TORAVEL_BENCH_SUMMARY");
        // An unset or empty variable gives the default base, bench-summary. Otherwise the variable
        // is used as a prefix, and .txt and .json are added to it.
        const std::string base = prefix != nullptr && *prefix != '\0' ? prefix : "bench-summary";
        std::FILE* text = std::fopen((base + ".txt").c_str(), "w");
        std::FILE* json = std::fopen((base + ".json").c_str(), "w");
        const std::string header =
            "| Figure | Value | Baseline | Baseline value | Ratio | Target | Met |\n"
            "|---|---|---|---|---|---|---|\n";
        std::printf("\n%s", header.c_str());
        if (text != nullptr) {
            std::fputs(header.c_str(), text);
        }
        if (json != nullptr) {
            std::fputs("[\n", json);
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const SummaryRow& row = rows[i];
            // A baseline of 0 or less gives a ratio of 0 instead of a division by it. For example,
            // a value of 120 us over a baseline of 100 us gives 1.20.
            const double ratio = row.baseline > 0 ? row.value / row.baseline : 0.0;
            char target[32] = "";
            const char* met = "";
            // Rows for information (target 0) leave Target and Met blank. Otherwise Met is yes
            // when the ratio is at most the target: a ratio of 1.15 against a target of 1.2 gives
            // yes.
            if (row.target > 0.0) {
                std::snprintf(target, sizeof target, "<= %.1f", row.target);
                met = ratio <= row.target ? "yes" : "NO";
            }
            char line[512];
            std::snprintf(line, sizeof line, "| %s | %s %s | %s | %s %s | %.2f | %s | %s |\n",
                          row.figure.c_str(), formatNumber(row.value).c_str(), row.unit.c_str(),
                          row.baselineName.c_str(), formatNumber(row.baseline).c_str(),
                          row.unit.c_str(), ratio, target, met);
            std::fputs(line, stdout);
            if (text != nullptr) {
                std::fputs(line, text);
            }
            if (json != nullptr) {
                // Each row is one object, and a comma follows every object but the last. Target
                // and met are written as strings, empty for rows given for information.
                std::fprintf(json,
                             "  {\"figure\": \"%s\", \"value\": %.6g, \"unit\": \"%s\", "
                             "\"baseline\": \"%s\", \"baseline_value\": %.6g, \"ratio\": %.4f, "
                             "\"target\": \"%s\", \"met\": \"%s\"}%s\n",
                             row.figure.c_str(), row.value, row.unit.c_str(),
                             row.baselineName.c_str(), row.baseline, ratio, target, met,
                             i + 1 < rows.size() ? "," : "");
            }
        }
        if (json != nullptr) {
            std::fputs("]\n", json);
            std::fclose(json);
        }
        if (text != nullptr) {
            std::fclose(text);
        }
    }

    // Keyed by run name with its arguments, such as BM_DrawText/70; each name holds one entry.
    std::map<std::string, Figure> figures_;
};

}  // namespace

int main(int argc, char** argv) {
    // glutInit comes first, so that it removes its own options from argv before Google Benchmark
    // parses what remains.
    glutInit(&argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any argument that neither library recognised ends the program with status 1, before any
    // benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SummaryReporter reporter;
    // The summary reporter serves as the display reporter, so the console report and then the
    // summary both come from it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
