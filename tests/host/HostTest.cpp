// The host as a user starts it: the game binary run headless with options and
// play scripts, its exit code, its output and the files it leaves behind.
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How one run ended. Exactly one of code and signal is filled in: a normal exit leaves signal at
// 0, a kill leaves code at -1.
struct GameRun {
    int code = -1;   // exit code, or -1 when a signal ended the game
    int signal = 0;
    std::string output; // stdout and stderr together
};

// A file that cannot be opened reads as an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the game with these arguments; a positive fileLimit caps the size of files it writes.
GameRun runGame(const std::vector<std::string>& args, long fileLimit = 0)
{
    static int runs = 0;
    // The counter gives each run its own log, host-run-1.txt, host-run-2.txt and so on, so output
    // from an earlier run never mixes in.
    std::string log = testenv::scratchDir() + "/host-run-" + std::to_string(++runs) + ".txt";
    pid_t pid = fork();
    if (pid == 0) {
        // Both output streams share this one open file and its offset, so they append in turn and
        // do not overwrite each other.
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        if (fileLimit > 0) {
            // Set in the child, so the test process keeps its own limit; it carries over into the
            // game through execv.
            rlimit limit{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // execv wants writable strings that stay alive until the call, so the arguments are copied
        // first and pointed at afterwards. It returns only on failure, and the child then leaves
        // with 127, a code that no test here expects.
        std::vector<char*> argv;
        std::string bin = MAKEOVER_GAME_BINARY;
        argv.push_back(bin.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    GameRun r;
    // The log is read only after the child has ended, when its output is complete.
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.output = readAll(log);
    return r;
}

std::string writePlay(const std::string& name, const std::string& text)
{
    std::string path = testenv::scratchDir() + "/" + name;
    // The unnamed stream closes at the end of the statement, so the whole text is in the file
    // before a game opens it.
    std::ofstream(path) << text;
    return path;
}

// A fresh output folder for one run.
std::string outDir(const std::string& name)
{
    std::string dir = testenv::scratchDir() + "/" + name;
    // Removing the folder first keeps files of an earlier run from satisfying or spoiling a check.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<std::string> headless(const std::string& play, const std::string& out)
{
    // Storage lies inside the output folder, so outDir clears it too.
    return {"--headless", "--play", play, "--out", out, "--storage", out + "/storage"};
}

std::vector<std::string> filesUnder(const std::string& dir)
{
    std::vector<std::string> names;
    // Paths are relative to dir and include folders as well as files.
    for (auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
    return names;
}

TEST(HostTest, BadNumbersAndEmptyPlaysAreRefusedNamingTheLine)
{
    struct Case {
        const char* play;
        const char* said;
    };
    const Case cases[] = {
        {"wait 0.1\nwait inf\n", "line 2: wait wants SECONDS"},
        {"wait nan\n", "line 1: wait wants SECONDS"},
        {"wait 1e30\n", "line 1: wait wants SECONDS"},
        {"# an hour and a bit\nwait 3601\n", "line 2: wait wants SECONDS"},
        {"wait 10000000\n", "line 1: wait wants SECONDS"},
        {"drag 1 2 3 4 inf\n", "line 1: drag wants numbers"},
        {"drag 1 2 3 4 7200\n", "line 1: drag lasts"},
        {"drag nan 2 3 4\n", "line 1: drag wants numbers"},
        {"drag 1 2 1e39 4\n", "line 1: drag wants numbers"},
        {"wait 0.1\n\nexpect quit 1e30\n", "line 3: expect quit wants SECONDS"},
        {"expect quit -nan\n", "line 1: expect quit wants SECONDS"},
        {"press 1e30 10 10\n", "line 1: press wants ID"},
        {"press 0 10 10\nmove 0 20 20 7200\n", "line 2: move lasts"},
        {"press 0 10 10\nmove 0 20 inf\n", "line 2: move wants numbers"},
        {"# only comments\n\n   \n", "no steps"},
        {"", "no steps"},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string play = writePlay("bad" + std::to_string(++i) + ".play", c.play);
        GameRun r = runGame(headless(play, outDir("bad-numbers")));
        // A play that is refused ends the game with 1, while a bad option ends it with 2, as the
        // screen sizes below show.
        EXPECT_EQ(r.code, 1) << c.play << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << c.play << r.output;
    }

    // A real folder with a play's name, passed where a file is wanted.
    std::string folder = outDir("a-folder.play");
    GameRun r = runGame(headless(folder, outDir("bad-folder")));
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("is a folder"), std::string::npos) << r.output;
}

TEST(HostTest, ScreenSizesMustBeWholeSidesUpTo4096)
{
    std::string play = writePlay("short.play", "wait 0.1\n");
    // Trailing text, even one space, a sign, a capital X or a missing side is refused. The numbers
    // bracket the range: 63 fails where 64 passes, and 4097 fails where 4096 passes.
    for (const char* screen : {"640x960junk", "640x960 ", "5000x960", "640x4097", "640x", "x960", "-640x960", "+640x960",
                               "640X960", "0x0", "63x960"}) {
        GameRun r = runGame({"--headless", "--screen", screen, "--play", play, "--out", outDir("screens")});
        EXPECT_EQ(r.code, 2) << screen << r.output;
        EXPECT_NE(r.output.find("--screen wants"), std::string::npos) << screen << r.output;
    }
    for (const char* screen : {"640x960", "4096x64", "768x1024"}) {
        GameRun r = runGame({"--headless", "--screen", screen, "--play", play, "--out", outDir("screens")});
        EXPECT_EQ(r.code, 0) << screen << r.output;
    }
}

TEST(HostTest, AHeadlessRunLeavesTheUsersFilesUnderOutAlone)
{
    std::string out = outDir("users-files");
    // These files are in place before the game starts, so the run meets a folder already in use.
    fs::create_directories(out + "/writable/notes");
    std::ofstream(out + "/writable/notes/mine.txt") << "the user's own file\n";
    std::ofstream(out + "/writable/UserDefault.json") << "{\"mine\": true}\n";
    GameRun r = runGame(headless(writePlay("short.play", "wait 0.5\n"), out));
    ASSERT_EQ(r.code, 0) << r.output;
    // The whole text is compared, so an added line would be noticed as well as a replaced file.
    EXPECT_EQ(readAll(out + "/writable/notes/mine.txt"), "the user's own file\n");
    EXPECT_EQ(readAll(out + "/writable/UserDefault.json"), "{\"mine\": true}\n");
    // The run's own settings folder is gone with the run.
    for (const std::string& name : filesUnder(out)) EXPECT_EQ(name.find(".settings"), std::string::npos) << name;
}

TEST(HostTest, AWritePastTheFileSizeLimitFailsNamingTheFileAndLeavesNothing)
{
    std::string out = outDir("file-limit");
    // The cap of 4096 bytes is too small for the picture; the uncapped run at the end shows that
    // nothing else stops this play.
    GameRun r = runGame(headless(writePlay("shot.play", "wait 1\nshot home\n"), out), 4096);
    // Writing past the limit raises SIGXFSZ, which by default kills the process. A signal of 0
    // shows that the game lived on to report the failure itself.
    EXPECT_EQ(r.signal, 0) << r.output;
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find(out + "/home.png"), std::string::npos) << r.output;
    for (const std::string& name : filesUnder(out)) EXPECT_EQ(name.find("home"), std::string::npos) << name;
    // rfind with position 0 matches only at the very start, so this looks for entries directly
    // under out whose names begin with a dot.
    for (const std::string& name : filesUnder(out)) EXPECT_NE(name.rfind('.', 0), 0u) << name;

    // Without the limit the same play writes the picture.
    GameRun whole = runGame(headless(writePlay("shot.play", "wait 1\nshot home\n"), out));
    EXPECT_EQ(whole.code, 0) << whole.output;
    EXPECT_TRUE(fs::is_regular_file(out + "/home.png"));
}

TEST(HostTest, TheStorageFolderIsCheckedAtStart)
{
    // Three kinds of storage path with three outcomes: a plain file in its place stops the start
    // with code 2, a missing folder is made along with its parents, and an unwritable one only
    // brings a message while the run still ends with 0.
    std::string play = writePlay("short.play", "wait 0.1\n");
    std::string out = outDir("storage");
    std::ofstream(out + "/a-file") << "not a folder\n";
    GameRun file = runGame({"--headless", "--play", play, "--out", out, "--storage", out + "/a-file"});
    EXPECT_EQ(file.code, 2) << file.output;
    EXPECT_NE(file.output.find("'" + out + "/a-file' is a file"), std::string::npos) << file.output;

    GameRun missing = runGame({"--headless", "--play", play, "--out", out, "--storage", out + "/new/album root"});
    EXPECT_EQ(missing.code, 0) << missing.output;
    EXPECT_TRUE(fs::is_directory(out + "/new/album root"));

    // /proc refuses new files whoever asks, root included.
    GameRun readOnly = runGame({"--headless", "--play", play, "--out", out, "--storage", "/proc/self/fdinfo"});
    EXPECT_EQ(readOnly.code, 0) << readOnly.output;
    EXPECT_NE(readOnly.output.find("storage folder '/proc/self/fdinfo' is not writable"), std::string::npos)
        << readOnly.output;
}

} // namespace
