#pragma once
// The tester's set-up at connection: the register images to their connection values, the fixed
// register writes and the counter clearing.

namespace capi {

// 1 when the set-up writes were sent; until then the dispatcher takes only identity replies.
int DeviceSetUp();
bool SetUpComplete();

// Whether the tester still holds what the set-up and the calls since wrote: each port's second SDFR
// word (31 from the set-up; every SDFR call writes it from its image) reads back as its image says,
// and each port this connection put into NIC mode is in it still. A tester that restarted reads its
// power-on values there, whatever its counters show; one that dropped commands while its replies
// were held up (a NIC mode switch) reads what it had. 1 held, 0 not held, -1 unknown (no set-up
// yet, or no reply).
int ReadBackSetUp();

}  // namespace capi
