/*
 * Calls the platform's one-message dispatch repeatedly until it returns false, emptying the queue.
 */
#include "common/pump_messages.h"

#include "platform/platform.h"

void PumpMessages() {
  const platform::Ops& os = platform::Current();
  while (os.dispatchOneMessage()) {
  }
}
