// Suggestions for a mistyped extended command (see the header).
#include "dvcurses/commandnames.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace {

// Finds the offered commands closest to a mistyped name and words the reply.
// commands_it_could_mean tries three tests from strict to loose, prefix, substring and spelling
// slips, and moves on only when the stricter one found nothing. Each test runs through matching,
// which ignores case and keeps at most this many names.
constexpr std::size_t most_candidates = 6;

std::string lower(std::string text) {
    // The inner cast is needed because tolower is undefined for negative values other than EOF.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Insertions, deletions, substitutions and swaps of neighbours between a and b.
std::size_t edit_distance(const std::string &a, const std::string &b) {
    // d[i][j] is the cost of turning the first i characters of a into the first j of b.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); i++)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); j++)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); i++) {
        for (std::size_t j = 1; j <= b.size(); j++) {
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Counts a swap as one slip, not two: "kcik" against "kick" gives d[3][3] = d[1][1] +
            // 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

template <typename Matches>
std::vector<std::string> matching(const std::vector<const char *> &offered, Matches matches) {
    std::vector<std::string> found;
    for (const char *name : offered) {
        std::string n = name ? name : "";
        // The test sees the lower-case name, but the original spelling is returned, in the order
        // offered.
        if (!n.empty() && n != "?" && matches(lower(n)) && found.size() < most_candidates)
            found.push_back(n);
    }
    return found;
}

} // namespace

std::vector<std::string> commands_it_could_mean(const std::string &typed,
                                                const std::vector<const char *> &offered) {
    std::string t = lower(typed);
    // An empty string is a prefix of every name, so it would suggest the first six.
    if (t.empty())
        return {};
    std::vector<std::string> found =
        matching(offered, [&](const std::string &n) { return n.starts_with(t); });
    if (found.empty())
        found = matching(offered, [&](const std::string &n) { return n.find(t) != std::string::npos; });
    if (found.empty() && t.size() >= 3) {
        // "lokt" has four letters and may differ by one, which finds "loot"; six letters or more
        // allow two.
        std::size_t slips = t.size() >= 6 ? 2 : 1;
        found = matching(offered, [&](const std::string &n) { return edit_distance(t, n) <= slips; });
    }
    return found;
}

std::string unknown_command_text(const std::string &typed, const std::vector<std::string> &candidates) {
    if (candidates.empty())
        return typed + ": unknown extended command.";
    std::string text = typed + " could mean ";
    for (std::size_t i = 0; i < candidates.size(); i++) {
        // Three candidates read "a, b or c".
        if (i > 0)
            text += i + 1 == candidates.size() ? " or " : ", ";
        text += candidates[i];
    }
    return text + ".";
}
