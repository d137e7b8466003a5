// Listens to what the mixer played: reads raw 16-bit stereo samples (as SDL's
// disk audio driver writes them) and tells whether each given tone sounds in
// some stretch of the recording.
//
//   tone_check FILE RATE LEVEL FREQ...
//
// Prints the loudest level (0..1 of full scale) of each frequency over 1/8 s
// windows; exits 0 when every one reaches LEVEL, 1 otherwise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Amplitude of one frequency in a window of samples (Goertzel).
double level(const std::vector<double>& x, size_t from, size_t count, double freq, double rate)
{
    const double kPi = 3.14159265358979323846;
    double w = 2 * kPi * freq / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count; ++i) {
        double s0 = x[from + i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / static_cast<double>(count);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: tone_check FILE RATE LEVEL FREQ...\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double rate = std::atof(argv[2]), want = std::atof(argv[3]);
    std::vector<double> mono(bytes.size() / 4);
    for (size_t i = 0; i < mono.size(); ++i) {
        int16_t l, r;
        std::memcpy(&l, &bytes[i * 4], 2);
        std::memcpy(&r, &bytes[i * 4 + 2], 2);
        mono[i] = (l + r) / 65536.0;
    }
    std::printf("%.1f s recorded\n", static_cast<double>(mono.size()) / rate);
    size_t window = static_cast<size_t>(rate / 8);
    bool all = mono.size() >= window;
    for (int a = 4; a < argc; ++a) {
        double freq = std::atof(argv[a]), best = 0, at = 0;
        for (size_t from = 0; from + window <= mono.size(); from += window / 2) {
            double l = level(mono, from, window, freq, rate);
            if (l > best) {
                best = l;
                at = static_cast<double>(from) / rate;
            }
        }
        std::printf("%8.2f Hz: loudest %.4f at %.2f s\n", freq, best, at);
        if (best < want) all = false;
    }
    return all ? 0 : 1;
}
