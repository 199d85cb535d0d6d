// Writes the generated benchmark script to a file, so that whole runs of the command-line tool
// (and of other runtimes of the language) can be timed on exactly what the benchmarks use.
// Usage: bench_write_generated_script FILE.yarn

#include <fstream>
#include <iostream>

#include "GeneratedScript.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " FILE.yarn\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << corvane::script::bench::GenerateScript();
    if (!out) {
        std::cerr << argv[1] << ": cannot write this file\n";
        return 1;
    }
    return 0;
}
