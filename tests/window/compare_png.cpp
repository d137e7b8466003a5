// compare_png A B X Y W H: the two pictures agree inside the rectangle (frame
// pixels, origin top left), within a small tolerance per channel.
#include "engine/render/Image.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: compare_png A B X Y W H\n");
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
    if (bad) {
        std::fprintf(stderr, "%ld channel values differ in the rectangle\n", bad);
        return 1;
    }
    std::printf("pictures agree in %dx%d at (%d, %d)\n", w, h, x0, y0);
    return 0;
}
