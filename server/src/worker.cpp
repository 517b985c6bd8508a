/*
 * Runs one game in a process of its own, talking to the server over a socket that is already open.
 * run_worker limits memory, starts the engine library and reads a first request, which either
 * creates a game file or plays one. During play a WorkerSink passes events to the server and waits
 * for its answers; while waiting it also serves requests about the running game. The reply with
 * the outcome goes out last, and the exit status is 0 only when that reply was sent.
 */
#include "server/worker.h"

#include "server/data_dir.h"
#include "server/engine_paths.h"

#include "catalogue.h"
#include "codec.h"
#include "common_options.h"
#include "durnvale.h"
#include "events.h"
#include "fields.h"
#include "frame.h"
#include "server/message_field.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace server {

namespace {

using dvproto::json;
using dvproto::Kind;

// Blocking frame I/O on the socket to the server; the server is the only peer, but its frames
// are still read through the checked reader.
class Channel {
  public:
    explicit Channel(int fd) : fd_(fd) {}

    bool send(const json &message) {
        std::optional<std::string> frame = dvproto::encode_frame(message);
        if (!frame)
            return false;
        const char *p = frame->data();
        size_t left = frame->size();
        while (left > 0) {
            // A socket may accept only part of the frame: of 100 bytes with 60 written, the next
            // turn sends the remaining 40.
            ssize_t n = write(fd_, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            left -= static_cast<size_t>(n);
        }
        return true;
    }

    // The next message, or nullopt when the server is gone or sent something unreadable.
    std::optional<json> receive() {
        std::string payload;
        while (true) {
            switch (reader_.next(payload)) {
            case dvproto::FrameReader::Status::frame:
                try {
                    return dvproto::parse_payload(payload);
                } catch (const dvproto::BadMessage &) {
                    return std::nullopt;
                }
            case dvproto::FrameReader::Status::error:
                return std::nullopt;
            // Leaves only the switch; control goes on to the read below and then back to the
            // reader.
            case dvproto::FrameReader::Status::need_more:
                break;
            }
            char buf[65536];
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt;
            reader_.feed(buf, static_cast<size_t>(n));
        }
    }

  private:
    int fd_;
    dvproto::FrameReader reader_;
};

json reply_to(std::int64_t id) {
    return dvproto::make_message(Kind::reply, id);
}

// The processor time the engine may still use is renewed before each answer goes back to it: a
// command that loops runs into the limit and ends this process, and only this game.
void allow_cpu_for_next_step(int seconds) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    rlimit limit{};
    getrlimit(RLIMIT_CPU, &limit);
    // RLIMIT_CPU counts from the start of the process, so the allowance is added to what is
    // already used. With 3.4 s of user and 1.5 s of system time and 10 seconds allowed, used is 3
    // + 1 + 1 = 5 and the soft limit 15.
    rlim_t used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
    rlim_t soft = used + static_cast<rlim_t>(seconds);
    // setrlimit refuses a soft limit above the hard one. The hard limit is left as it is, so that
    // the soft one can be raised again at the next step.
    if (limit.rlim_max != RLIM_INFINITY && soft > limit.rlim_max)
        soft = limit.rlim_max;
    limit.rlim_cur = soft;
    setrlimit(RLIMIT_CPU, &limit);
}

void limit_memory(int mib) {
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's shadow memory needs a vast address space
    rlimit limit{};
    // The cast comes before the multiplication, which would overflow an int from 2048 MiB on. With
    // the hard limit lowered too, an unprivileged process cannot raise its limit again.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mib) * 1024 * 1024;
    setrlimit(RLIMIT_AS, &limit);
#else
    (void)mib;
#endif
}

// An option of the running game, checked against its own description first.
bool set_game_option(const json &message) {
    std::string name = dvproto::get_text(message, "name", 64);
    dv_option_desc *list = dv_get_options();
    dv_option_desc *option = list ? dvlib_find_option(list, name.c_str()) : nullptr;
    bool ok = false;
    if (option) {
        // The type in the engine's own description decides how the value is decoded and freed, so
        // an unknown name is refused before its value is looked at.
        dv_optvalue value = dvproto::decode_optvalue(option->type, server::required_field(message, "value"));
        ok = dvlib_option_value_ok(option, value) && dv_set_option(name.c_str(), value);
        dvproto::free_optvalue(option->type, value);
    }
    dvlib_free_optlist(list);
    return ok;
}

// Answers the requests that need the game's own engine; true when `message` was one of them.
bool answer_game_request(Channel &channel, const json &message, Kind kind) {
    std::int64_t id = dvproto::get_id(message);
    json reply = reply_to(id);
    switch (kind) {
    case Kind::get_commands: {
        int count = 0;
        dv_cmd_desc *list = dv_get_commands(&count);
        reply["commands"] = dvproto::encode_cmd_descs(list, list ? count : 0);
        break;
    }
    case Kind::get_object_commands: {
        int count = 0;
        dv_cmd_desc *list = dv_get_object_commands(&count, dvproto::get_char(message, "invlet"));
        reply["commands"] = dvproto::encode_cmd_descs(list, list ? count : 0);
        break;
    }
    case Kind::get_drawing_info:
        reply["drawing"] = dvproto::encode_drawing_info(*dv_get_drawing_info());
        break;
    case Kind::describe_pos: {
        int x = static_cast<int>(dvproto::get_int(message, "x", 0, COLNO - 1));
        int y = static_cast<int>(dvproto::get_int(message, "y", 0, ROWNO - 1));
        int cur = static_cast<int>(dvproto::get_int(message, "is_curlevel", 0, 1));
        dv_desc_buf desc{};
        dv_describe_pos(x, y, &desc, cur);
        reply["desc"] = dvproto::encode_desc(desc);
        break;
    }
    case Kind::get_options: {
        dv_option_desc *list = dv_get_options();
        reply["options"] = dvproto::encode_options(list);
        dvlib_free_optlist(list);
        break;
    }
    case Kind::set_option:
        reply["ok"] = set_game_option(message);
        break;
    case Kind::exit_game: {
        auto how = static_cast<dv_exit_types>(dvproto::get_int(message, "how", EXIT_SAVE, EXIT_RESTART));
        reply["ok"] = how != EXIT_PANIC && dv_exit_game(how) != 0;
        break;
    }
    default:
        // No reply goes out for a kind that is not handled here; the caller decides what to do
        // with it.
        return false;
    }
    channel.send(reply);
    return true;
}

class WorkerSink final : public dvproto::EventSink {
  public:
    WorkerSink(Channel &channel, WorkerLimits limits) : channel_(channel), limits_(limits) {}

    void send(const json &message) override {
        if (!stopping_ && !channel_.send(message))
            stop();
    }

    // Gives nullopt only once stopping_ is set, and from then on returns at once without reading
    // the socket. Game requests are served in between and do not end the wait.
    std::optional<json> wait_answer(std::int64_t id) override {
        while (!stopping_) {
            std::optional<json> message = channel_.receive();
            if (!message) {
                stop();
                break;
            }
            Kind kind = dvproto::message_kind(*message);
            if (kind == Kind::answer) {
                if (message->value("id", std::int64_t{0}) != id)
                    continue; // the answer to a question already withdrawn
                allow_cpu_for_next_step(limits_.cpu_seconds_per_command);
                return message;
            }
            if (kind == Kind::server_cancel) { // the server stops the game: save and leave
                stop();
                break;
            }
            try {
                if (!answer_game_request(channel_, *message, kind))
                    continue; // anything else is not for a game; the server never sends it
            } catch (const std::exception &e) {
                // A request that fails is answered with an error carrying its id, and the wait
                // goes on, so one bad request does not end the game.
                json error = dvproto::make_message(Kind::error);
                error["id"] = message->value("id", std::int64_t{0});
                error["message"] = e.what();
                channel_.send(error);
            }
        }
        return std::nullopt;
    }

  private:
    void stop() {
        // Set before dv_exit_game, so that messages sent through this sink while the game is saved
        // are dropped and a failed send cannot lead back here.
        stopping_ = true;
        dv_exit_game(EXIT_SAVE);
    }
    Channel &channel_;
    WorkerLimits limits_;
    bool stopping_ = false;
};

json game_record(long long game_id, int fd) {
    dvnet_game game{};
    game.gameid = static_cast<int>(game_id);
    // Status and details are read from the game file, so fd must still be open.
    game.status = dv_get_savegame_status(fd, &game.i);
    return dvproto::encode_games(&game, 1)[0];
}

int create(Channel &channel, const json &request, const std::string &file, long long game_id) {
    std::int64_t id = dvproto::get_id(request);
    // Decoded before the file is created, so an exception here leaves no file behind.
    dv_option_desc *options = dvproto::decode_options(server::required_field(request, "options"));
    json reply = reply_to(id);
    // O_EXCL makes an existing file an error, so a game cannot be overwritten. The unlink below
    // depends on it: fd is valid only if this call made the file.
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int result = fd >= 0 ? dv_create_game(fd, options) : DVCREATE_FAIL;
    dvlib_free_optlist(options);
    reply["game"] = result == DVCREATE_OK ? game_id : -1;
    if (result == DVCREATE_OK)
        reply["record"] = game_record(game_id, fd);
    else if (fd >= 0)
        unlink(file.c_str()); // a refused game leaves nothing behind
    if (fd >= 0)
        close(fd);
    return channel.send(reply) ? 0 : 1;
}

int play(Channel &channel, const json &request, const std::string &file, long long game_id,
         WorkerLimits limits) {
    std::int64_t id = dvproto::get_id(request);
    auto mode = static_cast<dv_followmode>(dvproto::get_int(request, "mode", FM_PLAY, FM_REPLAY));
    if (request.contains("seq"))
        dvproto::set_last_event_seq(
            static_cast<std::uint64_t>(dvproto::get_int(request, "seq", 0, INT64_MAX)));
    // Only FM_PLAY gets a descriptor that can write; the other modes open the file read-only.
    int fd = open(file.c_str(), (mode == FM_PLAY ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    json reply = reply_to(id);
    if (fd < 0) {
        reply["status"] = ERR_BAD_FILE;
        return channel.send(reply) ? 0 : 1;
    }
    WorkerSink sink(channel, limits);
    dvproto::set_event_sink(&sink);
    // This first allowance covers the work up to the first answer; later ones come from
    // wait_answer.
    allow_cpu_for_next_step(limits.cpu_seconds_per_command);
    dv_play_status status = dv_play_game(fd, mode);
    // Flushed while the sink is still set, so that remaining events go out ahead of the reply. The
    // sink is a local object and has to be unset before this function returns.
    dvproto::flush_events();
    dvproto::set_event_sink(nullptr);
    reply["status"] = status;
    reply["record"] = game_record(game_id, fd);
    close(fd);
    return channel.send(reply) ? 0 : 1;
}

} // namespace

int run_worker(const std::string &data_dir, long long game_id, WorkerLimits limits) {
    limit_memory(limits.memory_mib);
    DataDir dir{data_dir};
    // The library is given paths.table(), so paths must outlive dv_lib_exit; as a local of this
    // function it does.
    EnginePaths paths(dir);
    dv_lib_init(dvproto::remote_window_procs(), paths.table());
    Channel channel(worker_socket_fd);
    std::optional<json> request = channel.receive();
    // Stays 1 when no request arrives or its kind is neither of the two handled below.
    int status = 1;
    if (request) {
        try {
            Kind kind = dvproto::message_kind(*request);
            std::string file = dir.game_log(game_id).string();
            if (kind == Kind::create_game)
                status = create(channel, *request, file, game_id);
            else if (kind == Kind::play_game)
                status = play(channel, *request, file, game_id, limits);
        } catch (const dvproto::BadMessage &) {
            status = 1;
        } catch (const std::exception &) { // a record the engine sent that the codec refused
            status = 1;
        }
    }
    dv_lib_exit();
    return status;
}

} // namespace server
