// SPDX-License-Identifier: GPL-3.0-or-later
// A child for the launcher tests: writes its working folder and its arguments, each ended by
// a NUL byte, to the file named by ZORELIK_ARGV_OUT (written whole, then renamed into place).
// support/ArgvRecord.h reads it.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* out = std::getenv("ZORELIK_ARGV_OUT");
    if (!out) return 2;
    const std::string tmp = std::string(out) + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return 3;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    std::fwrite(cwd, 1, std::char_traits<char>::length(cwd) + 1, f);
    for (int k = 1; k < argc; ++k)
        std::fwrite(argv[k], 1, std::char_traits<char>::length(argv[k]) + 1, f);
    if (std::fclose(f) != 0) return 4;
    return std::rename(tmp.c_str(), out) == 0 ? 0 : 5;
}
