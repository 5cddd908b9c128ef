#include "test_engine.h"

namespace {

RTeng* CreateTestEngine(ZEL* host) { return new TestEngine(host); }

const ZELengineRegistrar registrar(TestEngine::Kind, CreateTestEngine);

}  // namespace
