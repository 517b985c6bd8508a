// The program: everything else lives in the client library, so tests can drive it piece by piece.
#include "dvcurses/startup.h"

int main(int argc, char **argv) {
    return velmoor_main(argc, argv);
}
