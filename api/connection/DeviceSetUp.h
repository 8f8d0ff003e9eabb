#pragma once
// The tester's set-up at connection: the register images to their connection values, the fixed
// register writes and the counter clearing.

namespace capi {

// 1 when the set-up writes were sent; until then the dispatcher takes only identity replies.
int DeviceSetUp();
bool SetUpComplete();

// Whether the tester still holds what the set-up and the calls since wrote: its SDFR words (the
// connection's 0xFFFF and 31, which only the SDFR calls change, always through their images) read
// back as the images say. A tester that restarted reads its power-on values there, whatever its
// counters show. 1 held, 0 not held, -1 unknown (no set-up yet, or no reply).
int ReadBackSetUp();

}  // namespace capi
