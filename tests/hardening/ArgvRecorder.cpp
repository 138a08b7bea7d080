// A program that records the arguments it was started with: each one in UTF-8 followed by a
// NUL byte, into the file named by ZORELIK_ARGV_FILE, which appears whole (written beside it,
// then renamed).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const char* out = std::getenv("ZORELIK_ARGV_FILE");
    if (!out) return 2;
    const std::string temp = std::string(out) + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return 3;
    for (int k = 1; k < argc; ++k) std::fwrite(argv[k], 1, std::strlen(argv[k]) + 1, f);
    if (std::fclose(f) != 0) return 4;
    return std::rename(temp.c_str(), out) == 0 ? 0 : 5;
}
