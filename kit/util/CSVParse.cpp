/*
 * Turns text into rows of cells, reading left to right with a branch each for quotes, braces,
 * separators and line ends; other characters are copied. parse() builds the current row in locals
 * and appends it to _rows at each line end, while openFile checks the bytes before handing them
 * on. Getters return references, so those into the table do not survive the next parse or
 * openFile.
 */
#include "kit/util/CSVParse.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace {
// Returned by reference when a lookup misses, so they have to outlive the call.
const std::string kEmpty;
const std::vector<std::string> kEmptyRow;
} // namespace

bool CSVParse::openFile(const std::string& file)
{
    // Cleared first, so a failed read leaves an empty table and not the previous one.
    _rows.clear();
    _name = file;
    std::vector<uint8_t> bytes;
    if (!eng::FileUtils::getInstance()->readFile(file, bytes)) {
        eng::logError("CSVParse: '%s' not found", file.c_str());
        return false;
    }
    // A table is text: a NUL byte means some other kind of file.
    if (std::find(bytes.begin(), bytes.end(), uint8_t(0)) != bytes.end()) {
        eng::logError("CSVParse: '%s' is not a text table", file.c_str());
        return false;
    }
    std::string text(bytes.begin(), bytes.end());
    parse(text);
    _name = file;
    return true;
}

void CSVParse::parse(const std::string& input)
{
    _rows.clear();
    size_t i = 0, n = input.size();
    // Left in, the mark would become part of the first header cell and findColumn would miss that
    // name.
    if (n >= 3 && input.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;

    std::vector<std::string> row;
    std::string cell;
    bool rowHasContent = false; // anything at all on this line, even a lone comma
    int line = 1;

    auto endCell = [&] {
        row.push_back(cell);
        cell.clear();
    };
    auto endRow = [&] {
        // The last cell has no comma after it and is closed here: "a," gives "a" and "", while a
        // blank line gives no row.
        if (rowHasContent) {
            endCell();
            _rows.push_back(row);
        }
        row.clear();
        cell.clear();
        rowHasContent = false;
    };

    while (i < n) {
        char c = input[i];
        // A quote opens a quoted part only while the cell is empty; in a"b it is an ordinary
        // character.
        if (c == '"' && cell.empty()) {
            // Quoted cell; text after the closing quote up to the separator is kept as written.
            rowHasContent = true;
            int startLine = line;
            ++i;
            bool closed = false;
            while (i < n) {
                char q = input[i];
                if (q == '"') {
                    // The doubled quote is tested before the closing one, so "a""b" reads as a"b
                    // and does not end after a.
                    if (i + 1 < n && input[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (q == '\n') ++line;
                cell += q;
                ++i;
            }
            // The unclosed cell has swallowed the rest of the input and is still kept.
            if (!closed) eng::logError("CSVParse: '%s' line %d: quote not closed", _name.c_str(), startLine);
            continue;
        }
        if (c == '{') {
            // Braces keep their commas; they never span a line.
            rowHasContent = true;
            // The scan stops at the first closing brace, so nesting is not followed: {{1,2},3}
            // gives the cells {{1,2} and 3}.
            size_t close = i;
            while (close < n && input[close] != '}' && input[close] != '\n' && input[close] != '\r') ++close;
            if (close < n && input[close] == '}') {
                cell.append(input, i, close - i + 1);
                i = close + 1;
            } else {
                // With no closing brace on the line, the brace is plain text and later commas
                // separate again.
                cell += c;
                ++i;
            }
            continue;
        }
        if (c == ',') {
            rowHasContent = true;
            endCell();
            ++i;
            continue;
        }
        // Drops the CR and leaves the LF to end the row, so the pair counts as one line.
        if (c == '\r' && i + 1 < n && input[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (c == '\n' || c == '\r') {
            endRow();
            ++line;
            ++i;
            continue;
        }
        rowHasContent = true;
        cell += c;
        ++i;
    }
    // Stores a last line that has no line break; after a final break it adds nothing.
    endRow();
}

const std::vector<std::string>& CSVParse::getRow(size_t row) const { return row < _rows.size() ? _rows[row] : kEmptyRow; }

const std::string& CSVParse::getData(size_t row, size_t col) const
{
    if (row >= _rows.size() || col >= _rows[row].size()) return kEmpty;
    return _rows[row][col];
}

int CSVParse::findColumn(const std::string& header) const
{
    if (_rows.empty()) return -1;
    const auto& h = _rows[0];
    for (size_t c = 0; c < h.size(); ++c)
        if (h[c] == header) return static_cast<int>(c);
    return -1;
}

// Searches the header on each call; when reading many rows, findColumn once and the index overload
// avoid the repeated search.
const std::string& CSVParse::getData(size_t row, const std::string& header) const
{
    int col = findColumn(header);
    if (col < 0) return kEmpty;
    return getData(row, static_cast<size_t>(col));
}
