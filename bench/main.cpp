// The benchmark program: Google Benchmark's console output, then the sprite
// paths side by side (medians when run with repetitions) against their targets.
#include "bench/SpriteTargets.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            auto it = run.counters.find("items_per_second");
            if (it == run.counters.end()) continue;
            std::string key = run.run_name.function_name + "/" + run.run_name.args;
            Entry& e = _rates[key];
            // A median replaces the single repetitions it sums up.
            if (median || !e.median) {
                e.value = it->second.value;
                e.median = median;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        bool any = false;
        for (const bench::SpriteCase& c : bench::kSpriteCases)
            if (rate("BM_SpritesEngine", c) > 0) any = true;
        if (!any) return;
        std::FILE* out = stdout;
        std::fflush(out);
        std::fprintf(out, "\nSprites per second%s\n", anyMedian() ? " (medians)" : " (single runs; use --benchmark_repetitions)");
        std::fprintf(out, "%-8s %7s %12s %12s %12s %12s %14s  %s\n", "sprite", "count", "engine", "SDL2", "single-draw",
                     "engine/SDL2", "engine/single", "target");
        for (const bench::SpriteCase& c : bench::kSpriteCases) {
            double ours = rate("BM_SpritesEngine", c), sdl = rate("BM_SpritesSDL", c),
                   single = rate("BM_SpritesSingleDraw", c);
            double ref = c.reference == bench::Reference::SDL ? sdl : single;
            std::string target = std::string("engine/") + (c.reference == bench::Reference::SDL ? "SDL2" : "single") +
                                 " >= " + number(c.minRatio, "%.2f");
            if (ours > 0 && ref > 0) target += ours / ref >= c.minRatio ? ": met" : ": MISSED";
            std::string size = std::to_string(c.size) + "x" + std::to_string(c.size);
            std::fprintf(out, "%-8s %7d %12s %12s %12s %12s %14s  %s\n", size.c_str(), c.count, millions(ours).c_str(),
                         millions(sdl).c_str(), millions(single).c_str(), ratio(ours, sdl).c_str(),
                         ratio(ours, single).c_str(), target.c_str());
        }
    }

private:
    struct Entry {
        double value = 0;
        bool median = false;
    };

    double rate(const char* function, const bench::SpriteCase& c) const
    {
        auto it = _rates.find(std::string(function) + "/" + std::to_string(c.size) + "/" + std::to_string(c.count));
        return it == _rates.end() ? 0 : it->second.value;
    }
    bool anyMedian() const
    {
        for (const auto& kv : _rates)
            if (kv.second.median) return true;
        return false;
    }
    static std::string number(double v, const char* format)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, format, v);
        return buf;
    }
    static std::string millions(double v) { return v > 0 ? number(v / 1e6, "%.2fM") : "-"; }
    static std::string ratio(double a, double b) { return a > 0 && b > 0 ? number(a / b, "%.2f") : "-"; }

    std::map<std::string, Entry> _rates;
};

// Another output format asked for on the command line keeps the library's own reporter.
bool consoleFormat(int argc, char** argv)
{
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
