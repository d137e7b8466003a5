// A CSV table: row 0 is the header, cells are found by header name.
//
// Dialect: cells are separated by commas; a cell that starts with a double
// quote runs to the closing quote ("" inside stands for one quote) and may
// hold commas and line breaks; outside quotes, commas between braces belong to
// the cell, so "{1,2}" stays one cell. Lines end with LF, CR LF or CR; a leading
// byte-order mark and empty lines are skipped. Cells are not trimmed.
#pragma once

#include <string>
#include <vector>

class CSVParse {
public:
    // Reads a file through the search paths; false (logged) when it is missing.
    bool openFile(const std::string& file);
    void parse(const std::string& text);

    // Rows including the header.
    size_t getRows() const { return _rows.size(); }
    // Columns of the header row.
    size_t getCols() const { return _rows.empty() ? 0 : _rows[0].size(); }
    const std::vector<std::string>& getRow(size_t row) const;
    // "" outside the table.
    const std::string& getData(size_t row, size_t col) const;
    // First header cell equal to the name, or -1.
    int findColumn(const std::string& header) const;
    // "" for a missing column or a short row.
    const std::string& getData(size_t row, const std::string& header) const;

private:
    std::vector<std::vector<std::string>> _rows;
    std::string _name = "<text>";
};
