#pragma once

#include <string>
#include <vector>

class FrameWorkHelper {
public:
    // "{a,b,c}" -> a, b, c. Accepts only a text with an opening brace before
    // the first closing brace and a non-empty part between them that holds no
    // other brace; the part is split at commas, pieces kept as written. On
    // refusal `out` is left as it was and the answer is false.
    static bool splitWithForm(const std::string& text, std::vector<std::string>& out);
    // Splits at every occurrence of the separator; an empty separator gives the whole text.
    static std::vector<std::string> split(const std::string& text, const std::string& separator);
};
