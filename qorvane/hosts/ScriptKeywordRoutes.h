// Which MAIN request each application keyword of a user script becomes. A
// keyword reaches the host with its class (the keyword group that the engine
// names) and its name; the pair decides the route, so a name asked under
// another class, or in another letter case, has none.
#pragma once

#include <cstdint>

#include "Zelcomon_string.h"
#include "zel_codes.h"

namespace hosts {

// The host accepts the keyword groups of an application script host; a
// keyword's class is the group it asks under.
constexpr int32_t kScriptKeywordGroups = ZELgroup::ScriptHost;

enum class KeywordAction : uint8_t {
    Request,              // the keyword's registers 0..4 go as a0..a4
    RequestNoArguments,   // the menus read the script's data themselves
    RequestAfterPause,    // KEYPRESS: a short pause lets a key arrive first
    AnswerTrue,           // TITLE: nothing to do here, success
    EditFile,             // EDITFILE and VIEWFILE start the editor
};

struct KeywordRoute {
    int32_t keywordClass;
    const char* keyword;
    int32_t request;  // the MAIN number; 0 for the actions that post nothing
    KeywordAction action;
};

// The route of the keyword, or null when it has none in that class.
const KeywordRoute* FindKeywordRoute(int32_t keywordClass, const ZELstring& keyword);

}  // namespace hosts
