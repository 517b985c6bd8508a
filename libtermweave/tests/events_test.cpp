// Key reads without a terminal: injected keys, watched descriptors and timeouts.
#include "internal.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace {

// Both ends start at -1 so that the destructor skips them if pipe() fails.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0)
                close(f);
    }
};

// With a delay of 0 a read that finds nothing answers ERR at once, which lets the tests ask
// whether something is pending without blocking.
termweave::window no_wait() {
    termweave::window w;
    w.delay_ms = 0;
    return w;
}

TEST(KeyReading, InjectedKeysComeFirstThenTheTimeout) {
    termweave::window w = no_wait();
    // ungetch works as a stack: 'a' goes in first and comes out last. The signal is requested
    // after both keys and still overtakes them.
    ungetch('a');
    ungetch('b');
    termweave_signal_getch();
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
    // The return value tells the two kinds apart, KEY_CODE_YES for a key code and OK for a
    // character. The number in key alone would not say which it is.
    ungetch(KEY_UP);
    EXPECT_EQ(wget_wch(&w, &key), KEY_CODE_YES);
    EXPECT_EQ(key, static_cast<wint_t>(KEY_UP));
    ungetch('z');
    EXPECT_EQ(wget_wch(&w, &key), OK);
    EXPECT_EQ(key, static_cast<wint_t>('z'));
    EXPECT_EQ(wget_wch(&w, &key), ERR);
}

TEST(KeyReading, SignalFromAnotherThreadWakesABlockingRead) {
    termweave::window blocking; // waits for ever
    // The request may come before the read starts or while it is waiting. Both orders must work,
    // because a request is remembered until a read reports it.
    std::thread other([] { termweave_signal_getch(); });
    EXPECT_EQ(wgetch(&blocking), KEY_SIGNAL);
    // Joined before the end of the scope, since destroying a std::thread that is still joinable
    // terminates the program.
    other.join();
}

TEST(KeyReading, WatchedDescriptorIsReportedWhileReadable) {
    termweave::window w = no_wait();
    Pipe p;
    ASSERT_EQ(termweave_watch_fd(p.fd[0]), OK);
    EXPECT_EQ(termweave_watch_fd(p.fd[0]), OK) << "watching twice is harmless";
    EXPECT_EQ(wgetch(&w), ERR);
    ASSERT_EQ(write(p.fd[1], "x", 1), 1);
    // KEY_OTHERFD reports readiness and consumes nothing from the pipe, so it repeats until the
    // test itself reads the byte.
    EXPECT_EQ(wgetch(&w), KEY_OTHERFD);
    EXPECT_EQ(wgetch(&w), KEY_OTHERFD) << "still readable";
    char c;
    ASSERT_EQ(read(p.fd[0], &c, 1), 1);
    EXPECT_EQ(wgetch(&w), ERR);

    // A byte is left waiting on purpose: the ERR from the later read then shows that the
    // descriptor is no longer watched, not that it has nothing to say.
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
    // The read end is closed while it is still registered, so the watch list now holds a number
    // that names no open descriptor.
    close(fds[0]);
    EXPECT_EQ(wgetch(&w), ERR);
    EXPECT_EQ(termweave_unwatch_fd(fds[0]), ERR) << "already dropped";
}

TEST(KeyReading, TimeoutAnswersErr) {
    termweave::window w;
    wtimeout(&w, 1);
    EXPECT_EQ(w.delay_ms, 1);
    EXPECT_EQ(wgetch(&w), ERR);
    // Turning nodelay off goes back to -1, the value for waiting without limit, and not to the 1
    // ms set before.
    nodelay(&w, false);
    EXPECT_EQ(w.delay_ms, -1);
}

} // namespace
