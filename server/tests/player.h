// A scripted player over a WireClient: events go through the protocol's dispatcher into a
// callback table of its own, as in the client library; commands come from a list.
#pragma once

#include "wire_client.h"

#include "durnvale_types.h"

#include <deque>
#include <string>
#include <vector>

namespace servertest {

struct Picture {
    dv_dbuf_entry screen[ROWNO][COLNO]{};
    bool has_screen = false;
    int turn = -1; // from the last status
    std::vector<std::string> messages;
    std::string map_text() const; // the squares that hold anything, one "x,y:bg/mon" each
};

class Player {
  public:
    explicit Player(WireClient &client) : client_(client) {}

    // Plays the commands as the game asks for them; returns at the command request after the
    // last (left open: `open_question`), at the end of play (`final`), or on a failure.
    bool play(std::deque<std::string> commands, double seconds = 60);
    // Draws what arrives for `seconds` (a spectator's stream).
    void drain(double seconds);
    // Answers the open command request with `command` (after an exit_game request, any will do).
    bool answer(const std::string &command);
    // exit_game with `how`, the open question answered, then the reply that ends play.
    std::optional<json> leave(int how, double seconds = 30);
    // play_game or resume with the next free request id; the reply comes at the end of play.
    bool start(const json &request);

    Picture picture;
    std::optional<json> open_question;
    std::optional<json> final;
    std::uint64_t seq = 0;
    std::int64_t play_id = 0;

  private:
    bool handle(const json &message);
    WireClient &client_;
    std::int64_t next_id_ = 100000;
};

} // namespace servertest
