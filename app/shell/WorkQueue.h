// The main program's work queue: the pool both programs share (platform/workqueue.h).
#pragma once

#include "platform/workqueue.h"

namespace app {

using platform::CWorkQueue;
using platform::FunctionWorkItem;
using platform::WorkItemBase;
using platform::WorkQueueStopper;
using platform::WorkQueueThreadProc;
using platform::WorkQueueThreadRecord;

} // namespace app
