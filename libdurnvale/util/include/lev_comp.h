// The level compiler as a library: the whole program, and one input at a time.
#pragma once

#include <cstdio>

// Runs the program with its command line; returns the exit status.
int mapwright_main(int argc, char **argv);
// Compiles one open description stream as file `name` from a clean compiler; returns 0 or 1, or
// the program's exit status when it has to end (lev_stopped).
int compile_stream(FILE *in, const char *name);

// The scanner.
void init_yyin(FILE *in);
void init_yyout(FILE *out);
void reset_scanner();   // normal mode, empty map buffer
void release_scanner(); // frees its buffers
// A decimal number with optional sign, wrapping like 32-bit arithmetic when too long.
int lev_parse_int(const char *text);
// The scanner's next token (0 at the end of the input); its value is left in yylval.
int yylex();
