// Writes the replicate gels (ReplicateGels.h) below the folder named on the
// command line, for the test that runs the program itself on them.
#include "tests/model/results/ReplicateGels.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        replicategels::Write(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
