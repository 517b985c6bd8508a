// The message of the day, shown before the first main menu.
#pragma once

// 1 when nothing was shown, else 0.
int network_motd();
