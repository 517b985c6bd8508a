// Playing on a game server: its screens come with network play; until then the entry point says so.
#pragma once

void netgame();
