// How a program makes the Kavane interpreter available to its hosts, without
// the interpreter's own declarations.
#pragma once

// Makes the host build a KAIrteng for engine kind 2. Programs that run Kavane
// command files call it once before their first host is built; true when the
// kind was free.
bool RegisterKavaneEngine();
