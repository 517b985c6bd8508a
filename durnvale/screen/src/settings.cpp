// The interface settings live with the screen, where every layer can read them; only the option
// code writes them.
#include "dvcurses/settings.h"

interface_settings settings;
