// mapwright writing real level files beside its floor, in one run: the bare scanner reading the
// same descriptions and writing the same bytes to the same number of files with plain writes.
// Prints both times (the best of a few rounds each, taken in turn) and their ratio.
// Usage: bench-mapwright-files [levels [work-folder]]   (default 10000 levels, a folder in /tmp)
#include "lev_build.h"
#include "lev_comp.h"
#include "lev_records.h"

#include "catalogue.h"
#include "generated_levels.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int ROUNDS = 5;
constexpr double FLOOR_RATIO = 1.3; // mapwright may take this many times the floor

std::vector<std::pair<std::string, std::string>> captured;

bool capture(const std::string &path, const std::string &bytes) {
    captured.emplace_back(path, bytes);
    return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool compile_file(const fs::path &input) {
    FILE *in = fopen(input.c_str(), "r");
    if (!in)
        return false;
    lev_stopped = false;
    int status = compile_stream(in, "bench");
    fclose(in);
    return status == 0;
}

double time_mapwright(const fs::path &input, const fs::path &out) {
    fs::create_directories(out);
    lev_opts.sink = nullptr;
    lev_opts.outprefix = out.string() + "/";
    auto start = std::chrono::steady_clock::now();
    if (!compile_file(input)) {
        fprintf(stderr, "bench-mapwright-files: mapwright failed\n");
        exit(1);
    }
    return seconds_since(start);
}

// The scanner alone over the input, then every file written as plainly as it can be, with the
// mode mapwright gives it (0660, whatever the umask).
double time_floor(const fs::path &input, const fs::path &out) {
    fs::create_directories(out);
    mode_t mask = umask(0);
    umask(mask);
    bool narrowed = (mask & 0660) != 0;
    auto start = std::chrono::steady_clock::now();
    FILE *in = fopen(input.c_str(), "r");
    reset_scanner();
    init_yyin(in);
    while (yylex() != 0) {
    }
    fclose(in);
    for (const auto &[path, bytes] : captured) {
        std::string name = (out / fs::path(path).filename()).string();
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
        if (fd < 0 || (narrowed && fchmod(fd, 0660) != 0) ||
            write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || close(fd) != 0) {
            fprintf(stderr, "bench-mapwright-files: cannot write %s\n", name.c_str());
            exit(1);
        }
    }
    return seconds_since(start);
}

} // namespace

int main(int argc, char **argv) {
    int levels = argc > 1 ? std::atoi(argv[1]) : 10000;
    fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "bench-mapwright-files";
    fs::remove_all(work);
    fs::create_directories(work);
    if (!objects)
        init_objlist();
    static FILE *null_out = fopen("/dev/null", "w");
    lev_opts.out = null_out;
    fs::path input = work / "levels.des";
    std::string text = generated_file(levels);
    FILE *desc = fopen(input.c_str(), "w");
    fwrite(text.data(), 1, text.size(), desc);
    fclose(desc);
    lev_opts.sink = capture;
    if (!compile_file(input)) {
        fprintf(stderr, "bench-mapwright-files: the descriptions do not compile\n");
        return 1;
    }
    double best_mapwright = 1e9, best_floor = 1e9;
    for (int round = 0; round < ROUNDS; round++) {
        // a fresh folder each round: the first run of a compiler makes its files
        fs::path out = work / ("round" + std::to_string(round));
        best_floor = std::min(best_floor, time_floor(input, out / "floor"));
        best_mapwright = std::min(best_mapwright, time_mapwright(input, out / "mapwright"));
        fs::remove_all(out);
    }
    fs::remove_all(work);
    double ratio = best_mapwright / best_floor;
    printf("%zu levels, %.1f MB of descriptions\n", captured.size(), double(text.size()) / 1e6);
    printf("%-22s %8.3f s\n", "bare scanner (floor)", best_floor);
    printf("%-22s %8.3f s\n", "mapwright", best_mapwright);
    printf("ratio %.2f (at most %.1f)\n", ratio, FLOOR_RATIO);
    return ratio <= FLOOR_RATIO ? 0 : 3;
}
