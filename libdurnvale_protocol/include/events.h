// The engine's callbacks as messages. On the server, a callback table whose slots send each call
// to the client (display calls batched until the next question) and wait for the answers; on
// the client, the dispatcher that checks an arriving event and calls the same slot of a local
// callback table, returning the answer to send back.
#pragma once

#include <cstdint>
#include <optional>

#include "durnvale_types.h"
#include "frame.h"

namespace dvproto {

// Where the server's callback table sends its messages. Both calls are made on the thread that
// runs the engine.
class EventSink {
  public:
    virtual ~EventSink() = default;
    // A batch or a question, stamped with its "seq" (and a question with its "id").
    virtual void send(const json &message) = 0;
    // The client's `answer` to question `id`, or nullopt when none will come (the connection is
    // gone for good, the game is being stopped): the slot then returns a cancelled answer.
    virtual std::optional<json> wait_answer(std::int64_t id) = 0;
};

// The table handed to the engine on the server. It uses the sink set last; the engine's calls
// come from one thread, and a game process runs one game at a time.
const dv_window_procs *remote_window_procs();
void set_event_sink(EventSink *sink);
// Sends the display events still held back (before a reply that ends play).
void flush_events();
// The seq of the last event sent; numbering continues from here (a resumed session keeps it).
std::uint64_t last_event_seq();
void set_last_event_seq(std::uint64_t seq);

// One event (or batch) from the server, checked in full, then dispatched into `procs`; a question
// returns the `answer` message to send back. Throws BadMessage before any slot runs when the
// event (or any event of a batch) is malformed.
std::optional<json> dispatch_event(const json &message, const dv_window_procs &procs);

// The highest "seq" of the events in a message (0 when it carries none).
std::uint64_t event_seq(const json &message);

} // namespace dvproto
