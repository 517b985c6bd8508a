/*
 * Refuses a key for a while after too many recent failures, and meters actions with a bucket of
 * tokens. Neither class reads a clock: callers pass in the time, and prune has to be called to
 * forget idle keys.
 */
#include "server/throttle.h"

#include <algorithm>

namespace server {

void LoginThrottle::set_limits(int limit, int window, int lockout) {
    limit_ = limit;
    window_ = window;
    lockout_ = lockout;
}

int64_t LoginThrottle::refused_for(const std::string &key, int64_t now) const {
    auto it = keys_.find(key);
    if (it == keys_.end() || it->second.refused_until <= now)
        return 0;
    return it->second.refused_until - now;
}

void LoginThrottle::failed(const std::string &key, int64_t now) {
    Entry &e = keys_[key];
    // With a window of 60, a failure at 70 drops those from 10 and earlier.
    while (!e.failures.empty() && e.failures.front() <= now - window_)
        e.failures.pop_front();
    e.failures.push_back(now);
    if (static_cast<int>(e.failures.size()) >= limit_) {
        e.refused_until = now + lockout_;
        e.failures.clear();
    }
}

void LoginThrottle::succeeded(const std::string &key) {
    keys_.erase(key);
}

void LoginThrottle::prune(int64_t now) {
    for (auto it = keys_.begin(); it != keys_.end();) {
        Entry &e = it->second;
        while (!e.failures.empty() && e.failures.front() <= now - window_)
            e.failures.pop_front();
        if (e.failures.empty() && e.refused_until <= now)
            it = keys_.erase(it);
        else
            ++it;
    }
}

bool RateLimit::take(double now) {
    if (last_ >= 0)
        tokens_ = std::min(burst_, tokens_ + (now - last_) * rate_);
    // Moved on a refusal too, since the tokens earned so far, fractions included, were already
    // added.
    last_ = now;
    if (tokens_ < 1)
        return false;
    tokens_ -= 1;
    return true;
}

} // namespace server
