// The worker: one process per running game, started by the server as `durnvale-server --worker`.
// It runs the engine on one game log and carries every callback to the server over the socket
// it was given, in the protocol's frames.
#pragma once

#include <string>

namespace server {

inline constexpr int worker_socket_fd = 3;

struct WorkerLimits {
    int memory_mib = 512;
    int cpu_seconds_per_command = 10;
};

// The first frame on the socket says what to do: `create_game` (with the creation options) or
// `play_game` (with the follow mode); the worker answers with one `reply` and ends. Returns the
// process's exit status.
int run_worker(const std::string &data_dir, long long game_id, WorkerLimits limits);

} // namespace server
