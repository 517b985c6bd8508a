// Arbitrary bytes as servers.conf and as known_servers: never a crash, and the servers kept,
// written out, read back as the very same servers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dvcurses/knownservers.h"
#include "dvcurses/serverlist.h"

namespace {

// The old password is not part of this comparison, since it sits on the parsed line and not in the
// server record.
bool same(const server_info &a, const server_info &b) {
    return a.hostname == b.hostname && a.username == b.username && a.port == b.port;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<server_info> servers;
    for (server_line &line : parse_server_list(text))
        servers.push_back(std::move(line.server));
    std::string once = format_server_list(servers);
    std::vector<server_line> back = parse_server_list(once);
    // Starting from the size check keeps the loop from indexing past the end of servers when the
    // counts differ.
    bool equal = back.size() == servers.size();
    for (std::size_t i = 0; equal && i < back.size(); i++)
        equal = same(back[i].server, servers[i]) && back[i].old_password.empty();
    // Formatting the same list a second time must also give identical text, so the output depends
    // on the servers alone.
    if (!equal || format_server_list(servers) != once) {
        std::fprintf(stderr, "written server list read back differently:\n%s\n", once.c_str());
        std::abort();
    }
    // The same bytes now serve as the known-servers text. The result is ignored: the lookup only
    // has to return.
    if (!servers.empty())
        find_fingerprint(text, servers[0].hostname, servers[0].port);
    return 0;
}
