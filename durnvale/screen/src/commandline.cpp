/*
 * Defines the one global record of command-line choices that other files read.
 */
#include "dvcurses/commandline.h"

command_line_choices command_line;
