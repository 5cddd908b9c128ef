#include "test_engine.h"

namespace {

RTeng* CreateTestEngine(ZEL* host) { return new TestEngine(host); }

// Test programs have no start-up code of their own: the test engine is
// registered while the program's globals are set up.
const bool registered = ZEL::RegisterEngine(TestEngine::Kind, CreateTestEngine);

}  // namespace
