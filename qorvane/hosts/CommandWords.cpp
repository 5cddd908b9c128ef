/*
 * Splits a command line in one pass, gathering characters into a word that an unquoted blank or
 * the end of the text closes.
 */
#include "hosts/CommandWords.h"

namespace hosts {

std::vector<std::string> SplitCommandWords(std::string_view commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : commandLine) {
        if (c == '"') {
            // A quote only switches the mode, so a"b c"d stays one word, ab cd.
            quoted = !quoted;
            inWord = true;  // "" is an empty word
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

}  // namespace hosts
