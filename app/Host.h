// The host plays the phone's part: it starts the game the way the platform
// would (static registrations, start-up entry, GL context attributes, launch
// handler), then drives frames, input and the life-cycle events.
#pragma once

#include "engine/base/Log.h"
#include "engine/base/Types.h"

#include <string>

namespace host {

struct Options {
    bool headless = false;
    std::string playFile;
    std::string outDir = "out";
    std::string assetDir;
    std::string storageDir;
    eng::Size screen{640, 960};
    eng::LogLevel logLevel = eng::LogLevel::Info;
    bool permissionDenied = false;
    // A play in a window runs this many game seconds to the real second.
    float pace = 1;
};

// Parses argv; on a bad option prints why and returns false.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
std::string usage();

// Starts the game and runs it until it quits (window) or the play ends (headless).
// Returns the process exit code.
int run(const Options& options);

// Hands the storage root, the permission answer and the run kind to the
// desktop stand-in of the phone's services.
void setPlatformOptions(const Options& options, bool headless);

} // namespace host

// The game's start-up entry, as the engine's library-load hook calls it.
extern "C" void makeover_main();
