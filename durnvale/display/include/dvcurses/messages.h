// The message window above the map: the engine's messages laid out as a history of pieces on
// lines, coloured by channel, paged with "--More--" and "--Tab!--", faded once seen, and shown
// whole in the message history popup.
#pragma once

#include <deque>
#include <string>

#include "durnvale_types.h"
#include "dvcurses/screentext.h"
#include "messagechannel.h"
#include "tw.h"

// Colour in the low four bits, MSGC_MORE and MSGC_TAB: which channels stop the window.
inline constexpr int MSGC_MORE = 0x200;
inline constexpr int MSGC_TAB = 0x400;
extern const int channel_color[msgc_count];
// The colour and flags of a channel under the msgcolor option; 7 without flags outside 0-76.
int resolve_channel_color(int msgc);

enum moreforce : int { mf_nomore = 0, mf_more = 1, mf_tab = 2 };

// How a message goes on after one of its pieces; the history is laid out again from these.
enum chunk_joint : unsigned char { JOINT_END, JOINT_SPACE, JOINT_NONE, JOINT_NEWLINE };

// One piece of laid-out text on one line of the history. An empty piece ending its "message" is
// a line break marker: the next message starts on its line.
struct message_chunk {
    std::string message; // screen text: no control characters
    int width;           // display cells of message
    unsigned x, y;       // y grows with every line; the newest line has the largest
    msg_channel channel;
    int turn;
    bool seen;
    bool end_of_message;
    chunk_joint joint;
    unsigned padded_xright() const { return message.empty() ? x : x + static_cast<unsigned>(width) + 2; }
};

// The history, oldest first (for the tests and the history popup).
const std::deque<message_chunk> &message_history();
// The text still waiting to be laid out, empty when none.
std::string pending_message_text();

// The engine's win_print_message; also the client's own messages ("Bad command").
void curses_print_message(int turn, msg_channel msgc, const char *msg);
// A prompt shown as a message, and its removal again.
void curses_temp_message(const char *msg);
void curses_clear_temp_messages();

// Hooks around the message window. Without the window messages go into the history unpaged.
void draw_messages_prekey(bool room_for_more);
void draw_messages_postkey();
void draw_messages_precover();
void fresh_message_line();
void force_more(bool require_tab);
void redraw_messages();
void show_msgwin(moreforce more);
void show_msgwin_core(moreforce more, WINDOW *win, int winheight, int winwidth, int x_offset, int yskip);

// Makes text the pending message without laying it out (for the layout tests).
void queue_pending_message(int turn, msg_channel msgc, const char *text);
// The chunks [first, last) that a window of winheight rows scrolled back yskip lines shows.
struct chunk_range {
    std::size_t first, last;
};
chunk_range visible_chunks(int winheight, int yskip);
// Lays the pending message out; see messages.cpp.
void chunkify_pending_message(bool room_for_more, bool entire_last_line, bool even_if_no_space, int msgwidth);
// Keeps lines_to_keep lines (never an unseen one); 0 forgets everything, the pending message too.
void discard_message_history(int lines_to_keep);
void reconstruct_message_history(bool reverse);
void reconstruct_message_history_width(bool reverse, int msgwidth);
// The message history command.
void doprev_message();
// Screen windows were rebuilt: the history at the new width, everything visible seen.
void redraw_messages_after_rebuild();
// While set, "--More--" and "--Tab!--" pass without a key: the messages go on into the window and
// the history as they come, and count as seen once it is cleared.
void skip_message_waits(bool skip);
// A prompt for the next key, as curses_temp_message, but only where it makes no message wait: it
// is left out when it does not fit beside text not yet seen. True when it is shown.
bool curses_temp_message_if_room(const char *msg);
