// Key reads without a terminal: injected keys, watched descriptors and timeouts.
#include "internal.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Tests key reading with injected keys and with pipes that stand in for the terminal or for a
// watched descriptor. Most tests use a window with no delay, so a read with nothing waiting
// answers ERR at once and can prove that the queue is empty. The tests share the library's one key
// reader, so each has to leave no keys or watched descriptors behind.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0)
                close(f);
    }
};

termweave::window no_wait() {
    termweave::window w;
    w.delay_ms = 0;
    return w;
}

TEST(KeyReading, InjectedKeysComeFirstThenTheTimeout) {
    termweave::window w = no_wait();
    ungetch('a');
    ungetch('b');
    termweave_signal_getch();
    // The signal was raised last but is read first. The injected keys then come back newest first,
    // 'b' before 'a'.
    EXPECT_EQ(wgetch(&w), KEY_SIGNAL);
    EXPECT_EQ(wgetch(&w), 'b');
    EXPECT_EQ(wgetch(&w), 'a');
    EXPECT_EQ(wgetch(&w), ERR);
    termweave_signal_getch();
    termweave_signal_getch(); // asked twice before a read: one signal
    EXPECT_EQ(wgetch(&w), KEY_SIGNAL);
    EXPECT_EQ(wgetch(&w), ERR);
}

TEST(KeyReading, WideReadTellsCharactersFromKeyCodes) {
    termweave::window w = no_wait();
    wint_t key = 0;
    ungetch(KEY_UP);
    // KEY_UP and 'z' are injected the same way; only the return value tells a key code from a
    // character.
    EXPECT_EQ(wget_wch(&w, &key), KEY_CODE_YES);
    EXPECT_EQ(key, static_cast<wint_t>(KEY_UP));
    ungetch('z');
    EXPECT_EQ(wget_wch(&w, &key), OK);
    EXPECT_EQ(key, static_cast<wint_t>('z'));
    EXPECT_EQ(wget_wch(&w, &key), ERR);
}

// The key reader on a pipe in place of the terminal, given back when the test ends.
struct FakeTerminal {
    Pipe p;
    FakeTerminal() { termweave::detail::input_open(p.fd[0], true); }
    // This body runs before the pipe member is destroyed, so the reader lets go of the descriptor
    // before it is closed.
    ~FakeTerminal() { termweave::detail::input_open(-1, true); }
    void type(const std::string &bytes) {
        ASSERT_EQ(write(p.fd[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

TEST(KeyReading, WideReadDecodesWholeCharactersAndWgetchPassesOverThem) {
    struct Case {
        const char *what;
        std::string in;
        int result; // what wget_wch answers
        int code;
        int key; // what wgetch answers for the same bytes
    };
    // wgetch answers characters only up to 0xff. The bytes c5 82 decode to (5 << 6) + 2 = 0x142,
    // so wget_wch gives the character and wgetch passes over it, ending in ERR or in a key that
    // follows, such as 'q'. Malformed sequences give ERR from both.
    const Case cases[] = {
        {"letter", "a", OK, 'a', 'a'},
        {"Latin-1 character", "\xc3\xbc", OK, 0xfc, 0xfc},
        {"two-byte character", "\xc5\x82", OK, 0x142, ERR},
        {"Greek", "\xce\xa9", OK, 0x3a9, ERR},
        {"three-byte character", "\xe2\x82\xac", OK, 0x20ac, ERR},
        {"double-width character", "\xe6\x97\xa5", OK, 0x65e5, ERR},
        {"four-byte character", "\xf0\x9f\x98\x80", OK, 0x1f600, ERR},
        {"character, u form", "\x1b[937u", OK, 0x3a9, ERR},
        {"character passed over by wgetch only", "\xc5\x82q", OK, 0x142, 'q'},
        {"cut character then a letter", "\xe6\x97q", OK, 'q', 'q'},
        {"arrow", "\x1b[A", KEY_CODE_YES, KEY_UP, KEY_UP},
        {"DEL byte", "\x7f", KEY_CODE_YES, KEY_BACKSPACE, KEY_BACKSPACE},
        {"Alt-x", "\x1bx", KEY_CODE_YES, KEY_ALT('x'), KEY_ALT('x')},
        {"Alt with a character above 0xff", "\x1b\xc5\x82", ERR, 0, ERR},
        {"Ctrl with a character above 0xff, u form", "\x1b[937;5u", ERR, 0, ERR},
        {"overlong form", "\xe0\x80\xaf", ERR, 0, ERR},
        {"surrogate", "\xed\xa0\x80", ERR, 0, ERR},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", ERR, 0, ERR},
        {"stray continuation byte", "\x80", ERR, 0, ERR},
    };
    termweave::window w = no_wait();
    FakeTerminal terminal;
    for (const Case &c : cases) {
        terminal.type(c.in);
        wint_t code = 0;
        EXPECT_EQ(wget_wch(&w, &code), c.result) << c.what;
        // On ERR the code is not compared, so the 0 in those rows is only a filler.
        if (c.result != ERR) {
            EXPECT_EQ(code, static_cast<wint_t>(c.code)) << c.what << ": got 0x" << std::hex << code;
        }
        wint_t rest = 0;
        // Empties the reader before the same bytes are typed again. After the first read of c5 82
        // 'q', for example, the 'q' is still waiting and would be mistaken for the second round's
        // answer.
        while (wget_wch(&w, &rest) != ERR) {
        }
        terminal.type(c.in);
        EXPECT_EQ(wgetch(&w), c.key) << c.what;
        // One key at most may come from each input; a leftover would also spoil the next case.
        EXPECT_EQ(wgetch(&w), ERR) << c.what;
    }
}

TEST(KeyReading, SignalFromAnotherThreadWakesABlockingRead) {
    termweave::window blocking; // waits for ever
    std::thread other([] { termweave_signal_getch(); });
    // The signal may arrive before the read starts or while it waits, and both orders must end in
    // KEY_SIGNAL. A lost signal would hang the test here.
    EXPECT_EQ(wgetch(&blocking), KEY_SIGNAL);
    other.join();
}

TEST(KeyReading, WatchedDescriptorIsReportedWhileReadable) {
    termweave::window w = no_wait();
    Pipe p;
    ASSERT_EQ(termweave_watch_fd(p.fd[0]), OK);
    EXPECT_EQ(termweave_watch_fd(p.fd[0]), OK) << "watching twice is harmless";
    EXPECT_EQ(wgetch(&w), ERR);
    ASSERT_EQ(write(p.fd[1], "x", 1), 1);
    EXPECT_EQ(wgetch(&w), KEY_OTHERFD);
    // Reading a key does not consume the byte in the pipe, so the report repeats until the owner
    // of the descriptor reads it.
    EXPECT_EQ(wgetch(&w), KEY_OTHERFD) << "still readable";
    char c;
    ASSERT_EQ(read(p.fd[0], &c, 1), 1);
    EXPECT_EQ(wgetch(&w), ERR);

    // This byte stays unread on purpose: the ERR after unwatching then shows that the descriptor
    // is no longer looked at, not that it is empty.
    ASSERT_EQ(write(p.fd[1], "y", 1), 1);
    EXPECT_EQ(termweave_unwatch_fd(p.fd[0]), OK);
    EXPECT_EQ(termweave_unwatch_fd(p.fd[0]), ERR);
    EXPECT_EQ(wgetch(&w), ERR);
    EXPECT_EQ(termweave_watch_fd(-1), ERR);
}

TEST(KeyReading, AClosedWatchedDescriptorIsDroppedNotReportedForEver) {
    termweave::window w = no_wait();
    EXPECT_EQ(wgetch(&w), ERR); // the library's own descriptors exist before ours are made
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[1]);
    termweave_watch_fd(fds[0]);
    // Closed while still watched, so the next read meets a dead descriptor. It must drop it and
    // answer ERR; the failing unwatch then shows that the entry is gone.
    close(fds[0]);
    EXPECT_EQ(wgetch(&w), ERR);
    EXPECT_EQ(termweave_unwatch_fd(fds[0]), ERR) << "already dropped";
}

TEST(KeyReading, TimeoutAnswersErr) {
    termweave::window w;
    wtimeout(&w, 1);
    EXPECT_EQ(w.delay_ms, 1);
    EXPECT_EQ(wgetch(&w), ERR);
    // Turning nodelay off restores -1, the value for waiting without limit, and not the earlier
    // timeout of 1.
    nodelay(&w, false);
    EXPECT_EQ(w.delay_ms, -1);
}

} // namespace
