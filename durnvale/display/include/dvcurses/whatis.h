// What a map symbol stands for, as the loaded text tile set draws the map: the features, traps,
// object classes and monsters whose cell shows that character.
#pragma once

#include <string>
#include <vector>

// The meanings of a character, each once, in the order features, traps, objects, monsters. When
// nothing is drawn with it, the things whose plain symbol it is, each with the character that
// stands for it here ("wall (drawn here as │)"). Empty without drawing information or a text set.
std::vector<std::string> symbol_meanings(wchar_t ch);
// The answer to "/": asks for the symbol and explains it in the message window.
void explain_symbol();
