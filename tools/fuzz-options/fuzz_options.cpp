// Arbitrary bytes as an option file: never a crash, and the options it leaves behind, written
// out, read back to the very same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dvcurses/main.h"
#include "dvcurses/options.h"

namespace {

// Applies the input as an option file, writes out both option lists, applies that text on top and
// aborts if a second writing differs. The engine's list is replaced for each input by a small
// hand-made one, so its values cannot carry over between runs. The mode name with spaces and a '#'
// has to survive the round trip too.
dv_listitem modes[] = {{0, "normal"}, {1, "explore # x"}};

dv_option_desc *engine_list() {
    // Four entries are filled and the fifth stays zeroed: the clone call gets no count, so only
    // that entry can mark the end.
    dv_option_desc list[5];
    std::memset(list, 0, sizeof list);
    const char *names[] = {"hunger", "hp_warning", "mode", "autopickup_rules"};
    dv_opttype types[] = {OPTTYPE_BOOL, OPTTYPE_INT, OPTTYPE_ENUM, OPTTYPE_AUTOPICKUP_RULES};
    for (int i = 0; i < 4; i++) {
        list[i].name = names[i];
        list[i].type = types[i];
    }
    list[1].i = {100, -100};
    list[2].e = {modes, 2};
    return dvlib_clone_optlist(list);
}

void apply(const std::string &text) {
    if (text.empty())
        return;
    FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
    if (!in)
        return;
    read_config_stream(in);
    std::fclose(in);
}

std::string written() {
    return config_file_text(curses_options) + config_file_text(dv_options);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    static char folder[] = "/tmp/fuzz-options-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    override_userdir = folder; // nothing of the user's is read
    init_options();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    init_options();
    // The previous clone must be freed before the pointer is overwritten, or each input would leak
    // a list.
    dvlib_free_optlist(dv_options);
    dv_options = engine_list();
    apply(std::string(reinterpret_cast<const char *>(data), size));
    std::string once = written();
    apply(once);
    if (written() != once) {
        std::fprintf(stderr, "written options read back differently:\n%s\n", once.c_str());
        std::abort();
    }
    return 0;
}
