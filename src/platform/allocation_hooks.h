// Test build only (INKBAND_ALLOCATION_HOOKS): lets a test fail a chosen
// allocation and count what is still allocated. The shipped library has none
// of this.
#pragma once

namespace inkband::hooks {

// Counting restarts at 0; allocation number `index` fails, and with
// `andEveryLater` every allocation after it too.
void FailAllocation(long index, bool andEveryLater = false) noexcept;
void StopFailingAllocations() noexcept;
// Allocations attempted since the last FailAllocation.
long AllocationsMade() noexcept;
// Allocations not yet released.
long LiveAllocations() noexcept;

}  // namespace inkband::hooks
