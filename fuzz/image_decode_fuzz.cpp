// PNG and JPEG bytes from anywhere must never crash the decoder or allocate without bound.
#include "engine/render/Image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    eng::Image::Decoded decoded;
    if (eng::Image::decode(data, size, decoded)) {
        // What came out must be consistent with its own size.
        if (decoded.pixels.size() != static_cast<size_t>(decoded.width) * decoded.height * 4) __builtin_trap();
    }
    return 0;
}
