// What the terminal answers at start-up, and what the library makes of it.
#include "graphics.h"
#include "internal.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using termweave::detail::TileBackend;

// A cell size of 0 x 0 stands for a size the answers do not give.
struct Terminal {
    const char *name;
    const char *answers; // as the terminal sends them to the one query
    TileBackend backend;
    int cell_width, cell_height;
};

// Size reports put height first: "6;13;6t" is a cell 6 wide and 13 high. Konsole's row has to be
// computed: 800 / 100 columns = 8 and 600 / 30 rows = 20. Sixel shows as attribute 4 in the
// closing "c" answer, which the second xterm lacks. tmux has the 4 and still gets text. The last
// two rows show that a known cell size alone does not bring graphics.
const Terminal terminals[] = {
    {"xterm -ti vt340",
     "\x1bP>|XTerm(379)\x1b\\\x1b[?1;0;1024S\x1b[6;13;6t\x1b[4;312;480t\x1b[8;24;80t"
     "\x1b[?63;1;2;4;6;9;15;16;22;28c",
     TileBackend::sixel, 6, 13},
    {"xterm as it starts (vt420, no sixel)",
     "\x1bP>|XTerm(379)\x1b\\\x1b[?1;3;0S\x1b[6;17;9t\x1b[4;408;720t\x1b[8;24;80t"
     "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
     TileBackend::text, 9, 17},
    {"kitty",
     "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[6;20;10t\x1b[4;480;800t\x1b[8;24;80t\x1b[?62;c",
     TileBackend::kitty, 10, 20},
    // Answers only the text area in pixels: the cell size comes from it and the rows and columns.
    {"konsole", "\x1b_Gi=31;OK\x1b\\\x1b[4;600;800t\x1b[8;30;100t\x1b[?62;22c", TileBackend::kitty, 8, 20},
    {"mlterm", "\x1bP>|mlterm(3.9.3)\x1b\\\x1b[?1;0;256S\x1b[6;16;8t\x1b[?63;1;2;3;4;7;29c",
     TileBackend::sixel, 8, 16},
    // A multiplexer that passes the query on still names itself, and its cells are no one's.
    {"tmux", "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2;4c", TileBackend::text, 0, 0},
    {"no cell size", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", TileBackend::text, 0, 0},
    {"no end marker within the time", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t", TileBackend::text, 10, 20},
    {"graphics refused", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[6;20;10t\x1b[?62;c", TileBackend::text, 10,
     20},
};

TEST(Probe, EachTerminalsAnswersGiveItsBackendAndCellSize) {
    for (const Terminal &t : terminals) {
        SCOPED_TRACE(t.name);
        // Both the backend and the cell size are derived from this one parsed result.
        auto answers = termweave::detail::parse_probe_answers(t.answers);
        EXPECT_EQ(termweave::detail::choose_backend(answers), t.backend);
        auto cell = termweave::detail::answered_cell_size(answers);
        EXPECT_EQ(cell.width, t.cell_width);
        EXPECT_EQ(cell.height, t.cell_height);
    }
}

TEST(Probe, TheQueryAsksEverythingInOneWriteAndEndsWithTheDeviceAttributes) {
    std::string q = termweave::detail::probe_query();
    // The parts are searched for separately, so their order among themselves is free; only the
    // ending is fixed.
    for (const char *part : {"\x1b_Gi=31,s=1,v=1,a=q", "\x1b[>q", "\x1b[?1;1;0S", "\x1b[16t", "\x1b[14t"})
        EXPECT_NE(q.find(part), std::string::npos) << part;
    // The device attributes come last because terminals answer in order and nearly all of them
    // know this request. Its reply marks the end of the answers, even where the others were
    // ignored.
    EXPECT_TRUE(q.ends_with("\x1b[c"));
}

TEST(Probe, InsideAMultiplexerOrWithoutATerminalNothingIsAsked) {
    struct Case {
        bool tty;
        // A null tmux value means the variable is not set. The last row shows that an empty one
        // counts the same, while a non-empty one forbids asking whatever the terminal name is.
        const char *tmux, *term;
        bool asked;
    } cases[] = {
        {true, nullptr, "xterm-256color", true},   {true, "/tmp/tmux-0/default,1,0", "xterm", false},
        {true, nullptr, "screen-256color", false}, {true, nullptr, "tmux-256color", false},
        {false, nullptr, "xterm", false},          {true, nullptr, "dumb", false},
        {true, "", "xterm-kitty", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(termweave::detail::graphics_possible({c.tty, c.tmux, c.term}), c.asked) << c.term;
}

std::span<const unsigned char> bytes(std::string_view s) {
    // The length comes from the view, so no terminator is needed; the views used here refer to
    // literals, which live as long as the program.
    return {reinterpret_cast<const unsigned char *>(s.data()), s.size()};
}

TEST(Probe, AnswersAreToldFromKeys) {
    using termweave::detail::answer_incomplete;
    // The expected length counts the answer alone: "ESC[6;20;10t" is 10 bytes and the 'j' behind
    // it is not included. 0 means that the input starts with something else, such as a key or a
    // mouse report, which the key decoder must get.
    struct Case {
        std::string_view input;
        std::size_t length;
    } cases[] = {
        {"\x1b[6;20;10tj", 10},
        {"\x1b[?62;cx", 7},
        {"\x1b_Gi=31;OK\x1b\\q", 12},
        {"\x1bP>|kitty\x1b\\", 11},
        {"\x1b[?1;0;256S", 11},
        {"\x1b[A", 0},
        {"\x1b[1;5C", 0},
        {"\x1b[<0;3;4M", 0},
        {"j", 0},
        {"\x1b_Gi=31;O", answer_incomplete},
        {"\x1b[6;20", answer_incomplete},
    };
    for (const Case &c : cases)
        EXPECT_EQ(termweave::detail::terminal_answer_length(bytes(c.input)), c.length) << c.input.substr(1);
}

TEST(Probe, StrayAnswersNeverReachTheGameAsKeys) {
    // A pipe takes the place of the terminal, so the test decides exactly which bytes arrive.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    termweave::detail::input_open(fds[0], true);
    // Answers stand before, between and after the keys, and the last key is itself an escape
    // sequence. Only j, k and Up may come out.
    std::string typed = "\x1b[6;20;10tj\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\k\x1b[?62;c\x1b[A";
    ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    termweave::window w;
    // With a finite delay the fourth wgetch() returns ERR once the pipe is drained. The write end
    // is still open at that point, so it is the timeout that ends the wait and not an end of file.
    w.delay_ms = 50;
    EXPECT_EQ(termweave::wgetch(&w), 'j');
    EXPECT_EQ(termweave::wgetch(&w), 'k');
    EXPECT_EQ(termweave::wgetch(&w), KEY_UP);
    EXPECT_EQ(termweave::wgetch(&w), ERR);
    // The input is handed -1 before the pipe is closed, so the library does not keep a descriptor
    // number that a later open may reuse.
    termweave::detail::input_open(-1, true);
    close(fds[0]);
    close(fds[1]);
}

} // namespace
