// Counting failures and messages over time: login throttling and per-kind rate limits.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace server {

// Failed logins per key (an account name or an address): after `limit` failures within `window`
// seconds, the key is refused for `lockout` seconds. Times are seconds given by the caller.
class LoginThrottle {
  public:
    LoginThrottle(int limit, int window, int lockout) : limit_(limit), window_(window), lockout_(lockout) {}
    void set_limits(int limit, int window, int lockout);
    // Seconds the key must still wait, 0 when it may try.
    int64_t refused_for(const std::string &key, int64_t now) const;
    void failed(const std::string &key, int64_t now);
    void succeeded(const std::string &key);
    // Forgets keys with nothing left to remember, so the table never grows without bound.
    void prune(int64_t now);
    size_t size() const { return keys_.size(); }

  private:
    struct Entry {
        std::deque<int64_t> failures;
        int64_t refused_until = 0;
    };
    int limit_, window_, lockout_;
    std::unordered_map<std::string, Entry> keys_;
};

// A token bucket: `rate` per second, holding at most `burst`.
class RateLimit {
  public:
    RateLimit(double rate, double burst) : rate_(rate), burst_(burst), tokens_(burst) {}
    // Takes one token at time `now` (seconds); false when none is left.
    bool take(double now);

  private:
    double rate_, burst_, tokens_;
    double last_ = -1;
};

} // namespace server
