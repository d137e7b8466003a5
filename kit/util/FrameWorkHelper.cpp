/*
 * Splits text at a separator; the braced form first cuts out its inner part and passes that to the
 * same splitter.
 */
#include "kit/util/FrameWorkHelper.h"

bool FrameWorkHelper::splitWithForm(const std::string& text, std::vector<std::string>& out)
{
    size_t open = text.find('{');
    size_t close = text.find('}');
    // Ruling out open > close keeps the unsigned length below from wrapping. For "{1,2}" it is 4 -
    // 0 - 1 = 3.
    if (open == std::string::npos || close == std::string::npos || open > close) return false;
    std::string inner = text.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.find('{') != std::string::npos) return false;
    out = split(inner, ",");
    return true;
}

std::vector<std::string> FrameWorkHelper::split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        // Neighbouring separators give an empty piece: "a,,b" becomes "a", "", "b".
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}
