// mapwright: compiles level descriptions into level files.
#include "lev_comp.h"

int main(int argc, char **argv) {
    return mapwright_main(argc, argv);
}
