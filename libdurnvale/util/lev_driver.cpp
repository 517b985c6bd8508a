// The command line, and compiling one input after another from a clean compiler.
#include "lev_comp.h"
#include "lev_records.h"

#include "catalogue.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

int yyparse();

int compile_stream(FILE *in, const char *name) {
    // State is reset before parsing, so errors or half-built parts from the previous input cannot
    // leak into this one. The caller keeps ownership of the stream and closes it.
    reset_compiler_state();
    reset_scanner();
    lc.fname = name;
    init_yyin(in);
    yyparse();
    if (lev_stopped)
        return lev_stop_status;
    int status = fatal_error > 0 ? 1 : 0;
    fatal_error = 0;
    line_number = 1;
    return status;
}

int mapwright_main(int argc, char **argv) {
    // Clears the result of an earlier run, since the loop below ends as soon as lev_stopped is
    // set.
    lev_stopped = false;
    lev_stop_status = 0;
    if (!objects && !init_objlist()) {
        fprintf(lev_err(), "mapwright: out of memory\n");
        return 1;
    }
    init_yyout(stdout);
    int status = 0;
    if (argc <= 1) {
        status = compile_stream(stdin, "(stdin)");
    } else {
        int first = 1;
        // The prefix option counts only as the first argument and only with something after its
        // value.
        if (argc >= 4 && std::strcmp(argv[1], "-o") == 0) {
            lev_opts.outprefix = argv[2];
            first = 3;
        }
        for (int i = first; i < argc && !lev_stopped; i++) {
            // Takes effect for the inputs that follow it, not for those already compiled.
            if (std::strcmp(argv[i], "-w") == 0) {
                lev_opts.want_warnings++;
                continue;
            }
            FILE *in = fopen(argv[i], "r");
            // A folder opens but cannot be read: treat it as a file that cannot be opened.
            struct stat st;
            if (in && fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
                fclose(in);
                in = nullptr;
                // fopen succeeded here, so errno must be set by hand for the message below.
                errno = EISDIR;
            }
            if (!in) {
                // Saved at once because the first fprintf may change errno.
                int err = errno;
                fprintf(lev_err(), "Can't open \"%s\" for input.\n", argv[i]);
                fprintf(lev_err(), "%s: %s\n", argv[i], std::strerror(err));
                status = 1;
                continue;
            }
            if (compile_stream(in, argv[i]) != 0)
                status = 1;
            fclose(in);
        }
    }
    release_scanner();
    free_objlist();
    // A stop status takes precedence over the status gathered from the separate inputs.
    if (lev_stopped)
        return lev_stop_status;
    return status;
}
