#include "platform/platform.h"

namespace platform {
namespace {
const Ops* g_current = nullptr;
}  // namespace

const Ops& Current() { return g_current ? *g_current : NativeOps(); }

const Ops* Install(const Ops* ops) {
  const Ops* previous = &Current();
  g_current = ops;
  return previous;
}

}  // namespace platform
