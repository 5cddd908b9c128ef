/*
 * Hands the host registry a function that builds a KAIrteng on request.
 */
#include "Kaiengine.h"

#include "Kairteng.h"
#include "zel.h"

namespace {

RTeng* CreateKavaneEngine(ZEL* host) { return new KAIrteng(host); }

}  // namespace

bool RegisterKavaneEngine() { return ZEL::RegisterEngine(ZEL::EngineKavane, CreateKavaneEngine); }
