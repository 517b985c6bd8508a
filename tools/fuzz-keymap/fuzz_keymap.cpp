// Arbitrary bytes as a keymap file: never a crash, and an accepted file, written out, reads back
// to the very same text (so saving never makes the file grow).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dvcurses/keymapfile.h"
#include "dvcurses/userdirs.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    static char folder[] = "/tmp/fuzz-keymap-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    override_userdir = folder; // nothing of the user's is read
    load_keymap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    free_unknown_commands();
    init_keymap();
    std::string text(reinterpret_cast<const char *>(data), size);
    if (apply_keymap_text(text) != keymap_text_result::applied)
        return 0;
    std::string once = keymap_file_text();
    if (apply_keymap_text(once) != keymap_text_result::applied || keymap_file_text() != once) {
        std::fprintf(stderr, "written keymap read back differently:\n%s\n", once.c_str());
        std::abort();
    }
    return 0;
}
