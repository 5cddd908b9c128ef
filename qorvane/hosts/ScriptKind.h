// Which engine a script file is for, by its name: a Zel source or image
// (.zls, .zel) only ever runs on the virtual machine and a Kavane command
// file (.cmd) only on the Kavane interpreter, whatever their text; any other
// name may be either. The Auto scripting mode tries both engines only for
// those, so a Zel script with a typo is refused, never run line by line as
// a command file (where its guarded host commands would be sent).
#pragma once

#include <string_view>

enum class ScriptKind { Zel, Kavane, Either };

// By the extension, in any case: "RUN.ZLS" is a Zel source.
ScriptKind ScriptKindOf(std::string_view fileName);
