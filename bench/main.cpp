// The benchmark program: Google Benchmark's console output, then the sprite
// paths side by side against their targets, from the interleaved benchmark's
// counters (their medians when run with repetitions).
#include "bench/SpriteTargets.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Prints the normal console output and, at the end, a table of sprite rates against their targets.
// ReportRuns hands each batch to the base class and keeps the counters of BM_SpritesInterleaved by
// size and count. Finalize then walks kSpriteCases and prints a row for each case that has an
// entry. main asks for the output format before benchmark::Initialize removes the library's flags
// from argv, and a missed target is only printed, with no effect on the exit code.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_name.function_name != "BM_SpritesInterleaved") continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Of the aggregates only the median goes on; the mean and the deviation would
            // otherwise overwrite the counters.
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            Entry& e = _cases[run.run_name.args];
            // A median replaces the single repetitions it sums up.
            if (median || !e.median) {
                // Without a median each repetition overwrites the one before, so the last run is
                // the one shown. Once a median is stored, plain runs no longer get in.
                e.median = median;
                for (const auto& kv : run.counters) e.counters[kv.first] = kv.second.value;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (_cases.empty()) return;
        bool medians = true;
        // A single case without a median is enough to give the whole table the "one run each"
        // heading.
        for (const auto& kv : _cases) medians = medians && kv.second.median;
        std::FILE* out = stdout;
        std::fflush(out);
        std::fprintf(out, "\nSprites per second, the three paths taking turns%s\n",
                     medians ? " (medians)" : " (one run each; add --benchmark_repetitions=N for medians)");
        std::fprintf(out, "%-7s %6s %9s %9s %12s %12s %14s  %s\n", "sprite", "count", "engine", "SDL2",
                     "single-draw", "engine/SDL2", "engine/single", "target");
        for (const bench::SpriteCase& c : bench::kSpriteCases) {
            // Must spell the key as the library spells the arguments: size 48 and count 200 give
            // "48/200". A case that was filtered out has no entry and is skipped.
            auto it = _cases.find(std::to_string(c.size) + "/" + std::to_string(c.count));
            if (it == _cases.end()) continue;
            // A counter that is absent reads as 0, so its ratio falls short of any positive
            // target.
            auto value = [&](const char* name) {
                auto v = it->second.counters.find(name);
                return v == it->second.counters.end() ? 0.0 : v->second;
            };
            bool vsSdl = c.reference == bench::Reference::SDL;
            double ratio = value(vsSdl ? "engine/sdl2" : "engine/single");
            // The comparison uses the full value, the table two decimals: a ratio of 1.996 prints
            // as 2.00 yet misses a target of 2.
            std::string target = std::string("engine/") + (vsSdl ? "SDL2" : "single") + " >= " +
                                 format("%.2f", c.minRatio) + (ratio >= c.minRatio ? ": met" : ": MISSED");
            std::string size = std::to_string(c.size) + "x" + std::to_string(c.size);
            std::fprintf(out, "%-7s %6d %8.2fM %8.2fM %11.2fM %12.2f %14.2f  %s\n", size.c_str(), c.count,
                         value("engine") / 1e6, value("sdl2") / 1e6, value("single") / 1e6, value("engine/sdl2"),
                         value("engine/single"), target.c_str());
            if (c.minParticlesVsSdl > 0)
                std::fprintf(out, "%-7s %6d %8.2fM particles as point sprites, particles/SDL2 %.2f  target >= %.2f: %s\n",
                             size.c_str(), c.count, value("particles") / 1e6, value("particles/sdl2"),
                             c.minParticlesVsSdl, value("particles/sdl2") >= c.minParticlesVsSdl ? "met" : "MISSED");
        }
    }

private:
    struct Entry {
        std::map<std::string, double> counters;
        bool median = false;
    };

    static std::string format(const char* f, double v)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, f, v);
        return buf;
    }

    std::map<std::string, Entry> _cases; // by "size/count"
};

// Another output format asked for on the command line keeps the library's own reporter.
bool consoleFormat(int argc, char** argv)
{
    // 19 is the length of "--benchmark_format=", so argv[i] + 19 is the value. "json" gives false,
    // while "console" or no flag gives true.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i] + 19, "console") != 0)
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool console = consoleFormat(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows, so a mistyped one is still here and ends the
    // program before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (console) {
        SummaryReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
