// Usage: engine_probe [fill|nofill] MODE N... : sets bs to MODE and prints
// rndline(N) for each N, one line each (an empty line for an empty result).
// engine_probe draws COUNT : prints COUNT draws of random(4), one line each.
#include "SysUtils.h"
#include "brisvale00.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    if (std::strcmp(argv[1], "draws") == 0) {
        for (int i = std::atoi(argv[2]); i > 0; i--)
            std::cout << random(4) << '\n';
        return 0;
    }
    if (std::strcmp(argv[1], "fill") == 0)
        filltables();
    bs = std::atoi(argv[2]);
    for (int i = 3; i < argc; i++)
        std::cout << rndline(std::atoi(argv[i])).toUtf8() << '\n';
    return 0;
}
