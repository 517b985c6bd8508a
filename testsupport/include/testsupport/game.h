// Screen tests of a running game share one step: answering the "--More--" of messages (the
// opening greeting is longer than an 80-column message line) until the game awaits a command.
#pragma once

#include "testsupport/screen.h"

#include <string>

namespace testsupport {

// Presses Return at every "--More--" until the status lines show without one. The screen is only
// ever updated at a key read, so it shows either a wait at the marker or the command prompt.
inline bool past_more(Screen &screen) {
    for (int i = 0; i < 20; i++) {
        bool shown = screen.wait_until([](const std::string &s) {
            return s.find("--More--") != std::string::npos || s.find(" T:") != std::string::npos;
        });
        if (!shown)
            return false;
        std::string before = screen.text();
        if (before.find("--More--") == std::string::npos)
            return true;
        screen.send_keys({"Enter"});
        screen.wait_until([&](const std::string &s) { return s != before; });
    }
    return false;
}

} // namespace testsupport
