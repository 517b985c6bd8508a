// The game's own random generator: the whole game follows from its seed.
#pragma once

#include <cstdint>

namespace dv {

class Rng {
  public:
    explicit Rng(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed) {
        state_ = seed ^ 0x9e3779b97f4a7c15ULL;
        next();
    }
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1; 0 for n below 1
    int rn(int n) { return n < 1 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
    int rnd(int n) { return rn(n) + 1; }
    int dice(int n, int sides) {
        int total = 0;
        for (int i = 0; i < n; i++)
            total += rnd(sides);
        return total;
    }

  private:
    uint64_t state_;
};

} // namespace dv
