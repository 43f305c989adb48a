// Drains the calling thread's message queue without ever waiting.
#pragma once

// Removes, translates and dispatches every waiting message of the calling
// thread and returns as soon as the queue is empty. Where the platform has no
// message queue it returns at once.
void PumpMessages();
