/*
 * Parses the command line and runs the host; a refused parse prints the usage, exiting 0 without
 * an error, else 2.
 */
#include "app/Host.h"

#include <cstdio>

int main(int argc, char** argv)
{
    host::Options options;
    std::string error;
    if (!host::parseOptions(argc, argv, options, error)) {
        if (!error.empty()) std::fprintf(stderr, "makeover: %s\n", error.c_str());
        std::fprintf(error.empty() ? stdout : stderr, "%s", host::usage().c_str());
        return error.empty() ? 0 : 2;
    }
    return host::run(options);
}
