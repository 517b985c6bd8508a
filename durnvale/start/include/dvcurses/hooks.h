// The hook records through which the lower layers of the client reach the ones above them,
// filled here once at start-up.
#pragma once

void install_hooks();
