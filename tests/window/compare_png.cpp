// compare_png [--differ] A B X Y W H: the two pictures agree inside the
// rectangle (frame pixels, origin top left), within a small tolerance per
// channel; with --differ, they must not agree there (something was drawn).
#include "engine/render/Image.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    bool differ = argc > 1 && std::string(argv[1]) == "--differ";
    if (differ) {
        ++argv;
        --argc;
    }
    if (argc != 7) {
        std::fprintf(stderr, "usage: compare_png [--differ] A B X Y W H\n");
        return 2;
    }
    eng::Image a, b;
    if (!a.initWithImageFile(argv[1]) || !b.initWithImageFile(argv[2])) return 2;
    int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), w = std::atoi(argv[5]), h = std::atoi(argv[6]);
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight()) {
        std::fprintf(stderr, "sizes differ: %dx%d and %dx%d\n", a.getWidth(), a.getHeight(), b.getWidth(), b.getHeight());
        return 1;
    }
    long bad = 0;
    for (int y = y0; y < y0 + h && y < a.getHeight(); ++y)
        for (int x = x0; x < x0 + w && x < a.getWidth(); ++x)
            for (int c = 0; c < 3; ++c) {
                size_t i = (static_cast<size_t>(y) * a.getWidth() + x) * 4 + c;
                if (std::abs(a.getData()[i] - b.getData()[i]) > 8) ++bad;
            }
    if (differ) {
        // A painted stroke changes hundreds of pixels, not a stray few.
        if (bad < 300) {
            std::fprintf(stderr, "only %ld channel values differ in the rectangle\n", bad);
            return 1;
        }
        std::printf("pictures differ in %dx%d at (%d, %d): %ld channel values\n", w, h, x0, y0, bad);
        return 0;
    }
    if (bad) {
        std::fprintf(stderr, "%ld channel values differ in the rectangle\n", bad);
        return 1;
    }
    std::printf("pictures agree in %dx%d at (%d, %d)\n", w, h, x0, y0);
    return 0;
}
