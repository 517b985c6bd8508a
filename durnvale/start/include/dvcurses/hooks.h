// The hook records through which the lower layers of the client reach the ones above them.
#pragma once

// Fills every hook record; once, before anything else of the client runs.
void install_hooks();
// The same without the hint window, for test drivers and benchmarks that show a piece of the
// client alone.
void install_hooks_without_hints();
