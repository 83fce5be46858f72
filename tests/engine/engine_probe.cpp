// Usage: engine_probe [fill|nofill] MODE N... : sets bs to MODE and prints
// rndline(N) for each N, one line each (an empty line for an empty result).
#include "brisvale00.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    if (std::strcmp(argv[1], "fill") == 0)
        filltables();
    bs = std::atoi(argv[2]);
    for (int i = 3; i < argc; i++)
        std::cout << rndline(std::atoi(argv[i])).toUtf8() << '\n';
    return 0;
}
