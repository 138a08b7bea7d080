// SPDX-License-Identifier: GPL-3.0-or-later
// The action of the whole-program benchmarks: appends the wall-clock time of its own start,
// in nanoseconds since the epoch, as one line to the file named by its argument.
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (argc < 2) return 2;
    std::FILE* f = std::fopen(argv[1], "a");
    if (!f) return 3;
    std::fprintf(f, "%lld%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    return std::fclose(f) == 0 ? 0 : 4;
}
