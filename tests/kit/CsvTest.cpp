/*
 * Pins down how CSV text becomes rows of cells, and how the helpers around it split lists and
 * count pictures. Parser tests feed text straight into CSVParse or open a file through the
 * engine's search paths, then read cells by row number and header name. Bad input is answered with
 * an empty value, false or 0, and several tests capture the log to see that the cause was named.
 * Tests that need files on disk use the CsvTest fixture; the others need no set-up.
 */
#include "tests/kit/KitTestEnv.h"

#include "kit/util/CSVParse.h"
#include "kit/util/FileUtility.h"
#include "kit/util/FrameWorkHelper.h"

#include <filesystem>

using Rows = std::vector<std::vector<std::string>>;

namespace {

// Reads the result back through getRows and getRow, so a whole table can be compared at once. The
// rows are copied, since the parser is gone when this returns.
Rows parseAll(const std::string& text)
{
    CSVParse csv;
    csv.parse(text);
    Rows rows;
    for (size_t r = 0; r < csv.getRows(); ++r) rows.push_back(csv.getRow(r));
    return rows;
}

class CsvTest : public kittest::KitTest {};

} // namespace

TEST(CsvParse, Dialect)
{
    // Each case pairs a text with the rows it must give; the name shows up only when the
    // comparison fails.
    struct Case {
        const char* name;
        std::string text;
        Rows rows;
    } cases[] = {
        {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"CR LF line ends", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"no final line end", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"lone CR", "a\r1", {{"a"}, {"1"}}},
        {"empty cells", "a,,b\n,\n", {{"a", "", "b"}, {"", ""}}},
        {"empty lines skipped", "a\n\n\r\nb\n", {{"a"}, {"b"}}},
        {"byte-order mark", "\xEF\xBB\xBFtag,page\n", {{"tag", "page"}}},
        {"quoted comma", "\"a,b\",c\n", {{"a,b", "c"}}},
        {"doubled quote", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
        {"quoted line break", "\"two\r\nlines\",x\r\ny\r\n", {{"two\r\nlines", "x"}, {"y"}}},
        {"quoted empty", "\"\",x\n", {{"", "x"}}},
        {"quote inside a cell is text", "ab\"c,d\n", {{"ab\"c", "d"}}},
        {"braces keep commas", "{1,2},{0.5, 0.5},x\n", {{"{1,2}", "{0.5, 0.5}", "x"}}},
        {"braces inside a cell", "p{1,2}q,r\n", {{"p{1,2}q", "r"}}},
        {"bone list", "{a,b,c}\n", {{"{a,b,c}"}}},
        {"open brace without close", "{1,2\n3\n", {{"{1", "2"}, {"3"}}},
        {"brace does not cross a line", "{1,\n2}\n", {{"{1", ""}, {"2}"}}},
        {"spaces kept", " a , b \n", {{" a ", " b "}}},
    };
    // Braces protect commas only if they close on the same line. "{1,2}" stays one cell, while
    // "{1,2" followed by a line end falls back to plain splitting and gives "{1" and "2".
    for (const Case& c : cases) EXPECT_EQ(parseAll(c.text), c.rows) << c.name;
}

TEST(CsvParse, UnclosedQuoteRunsToTheEndAndIsLogged)
{
    eng::LogCapture logs;
    // After the opening quote, commas and line ends are ordinary text, so everything from b to the
    // last line end lands in the second cell.
    EXPECT_EQ(parseAll("a,\"b,c\nd\n"), (Rows{{"a", "b,c\nd\n"}}));
    EXPECT_TRUE(logs.contains("quote not closed"));
}

TEST(CsvParse, CellsByHeaderName)
{
    CSVParse csv;
    csv.parse("tag,page,tag,dragPoint\r\nbrush,3x,second,\"{0.5,1}\"\r\nshort\r\n");
    // The header counts as row 0, so two data rows make three. Fatal, because the checks below
    // rely on those rows.
    ASSERT_EQ(csv.getRows(), 3u);
    // The width is 4 even though the last row has only one cell.
    EXPECT_EQ(csv.getCols(), 4u);
    EXPECT_EQ(csv.findColumn("tag"), 0) << "the first equal header wins";
    // Columns 0 and 2 are both called "tag". Lookup by name gives "brush" from column 0, never
    // "second".
    EXPECT_EQ(csv.getData(1, "tag"), "brush");
    EXPECT_EQ(csv.getData(1, "page"), "3x");
    EXPECT_EQ(csv.getData(1, "dragPoint"), "{0.5,1}");
    EXPECT_EQ(csv.getData(2, "page"), "") << "a short row";
    EXPECT_EQ(csv.getData(1, "boneName"), "") << "a missing column";
    EXPECT_EQ(csv.getData(9, "tag"), "") << "past the last row";
    // Lookup by column number is as forgiving as lookup by name: out of range gives an empty
    // string.
    EXPECT_EQ(csv.getData(1, 99), "");
    EXPECT_TRUE(csv.getRow(42).empty());
}

TEST_F(CsvTest, OpensFilesThroughTheSearchPaths)
{
    writeAsset("content/makeup/MakeConfig.csv", "tag,page\r\nrouge_1,7\r\n");
    // The file lies under content/ but is opened without that prefix, so it can only be found
    // through this search path.
    eng::FileUtils::getInstance()->addSearchPath("content/");
    CSVParse csv;
    ASSERT_TRUE(csv.openFile("makeup/MakeConfig.csv"));
    EXPECT_EQ(csv.getData(1, "tag"), "rouge_1");

    eng::LogCapture logs;
    CSVParse missing;
    EXPECT_FALSE(missing.openFile("makeup/none.csv"));
    EXPECT_EQ(missing.getRows(), 0u);
    EXPECT_TRUE(logs.contains("makeup/none.csv"));

    // A file of another kind (a picture, say) holds NUL bytes: refused and named.
    const char bytes[] = "tag,page\r\n\x89PNG\0\0rouge_1,7\r\n";
    // The length is given because a string built from the bare pointer would end at the first NUL.
    // The minus 1 drops only the terminator the compiler adds.
    writeAsset("content/makeup/Picture.csv", std::string(bytes, sizeof bytes - 1));
    // A fresh parser, so that zero rows cannot be confused with data from the file opened before.
    CSVParse other;
    EXPECT_FALSE(other.openFile("makeup/Picture.csv"));
    EXPECT_EQ(other.getRows(), 0u);
    EXPECT_TRUE(logs.contains("makeup/Picture.csv"));
}

// The text must hold one opening brace with a closing brace after it and something in between.
// Text outside the braces is ignored, and spaces and empty pieces inside them are kept.
TEST(FrameWorkHelperTest, SplitWithForm)
{
    struct Case {
        std::string text;
        bool ok;
        std::vector<std::string> pieces;
    } cases[] = {
        {"{a,b,c}", true, {"a", "b", "c"}},
        {"{one}", true, {"one"}},
        {"bones{a,b}tail", true, {"a", "b"}},
        {"{a,,b}", true, {"a", "", "b"}},
        {"{ a , b }", true, {" a ", " b "}},
        {"{a,}", true, {"a", ""}},
        {"{}", false, {}},
        {"a,b", false, {}},
        {"{a,b", false, {}},
        {"a}{b}", false, {}},
        {"{a{b}", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        // The output starts with a marker. Success must replace it, not append to it, and failure
        // must leave it untouched.
        std::vector<std::string> out = {"kept"};
        EXPECT_EQ(FrameWorkHelper::splitWithForm(c.text, out), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(out, c.pieces) << c.text;
        else EXPECT_EQ(out, std::vector<std::string>{"kept"}) << c.text;
    }
}

TEST(FrameWorkHelperTest, SplitEndsForAnEmptySeparator)
{
    // With no separator to look for, the text comes back whole as a single piece.
    EXPECT_EQ(FrameWorkHelper::split("a,b", ""), std::vector<std::string>{"a,b"});
    // A separator at the very end still opens one more piece, so "a--b--" gives three, the last
    // one empty.
    EXPECT_EQ(FrameWorkHelper::split("a--b--", "--"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(FrameWorkHelper::split("", ","), std::vector<std::string>{""});
}

TEST_F(CsvTest, ImageCountOfAFolder)
{
    writeAsset("content/makeup/hair/icon/1.png");
    writeAsset("content/makeup/hair/icon/2.PNG");
    writeAsset("content/makeup/hair/icon/3.jpg");
    writeAsset("content/makeup/hair/icon/4.jpeg");
    writeAsset("content/makeup/hair/icon/notes.txt");
    writeAsset("content/makeup/hair/icon/.5.png");
    // A folder whose name looks like a picture; only real files may be counted.
    std::filesystem::create_directories(assetRoot() + "/content/makeup/hair/icon/6.png");
    // The four are 1.png, 2.PNG, 3.jpg and 4.jpeg, so letter case does not matter. The text file,
    // the dot file and the folder are left out.
    EXPECT_EQ(FileUtility::getImgFileCount("content/makeup/hair/icon"), 4);

    // Found through a search path, as the screens ask for them.
    eng::FileUtils::getInstance()->addSearchPath("content/");
    EXPECT_EQ(FileUtility::getImgFileCount("makeup/hair/icon"), 4);

    std::filesystem::create_directories(assetRoot() + "/content/makeup/empty/icon");
    // An existing but empty folder gives 0, the same number as a missing one. For the missing
    // folder further down, the log entry carries the reason.
    EXPECT_EQ(FileUtility::getImgFileCount("content/makeup/empty/icon"), 0);

    eng::LogCapture logs;
    EXPECT_EQ(FileUtility::getImgFileCount("content/makeup/none/icon"), 0);
    EXPECT_TRUE(logs.contains("content/makeup/none/icon"));
}
