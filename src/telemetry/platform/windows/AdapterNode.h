#pragma once
// The machine node from the network adapter list that GetAdaptersAddresses gives.
//
// `nodeFromAdapterQuery` asks `query` for the list into a zeroed 15000-byte buffer; when the
// answer is ERROR_BUFFER_OVERFLOW (111) it grows the buffer to the size the query reported and
// asks once more, never a third time. On success it walks the list in order and takes the
// first adapter whose physical address has 6 bytes that, read as a big-endian 48-bit number,
// are not 0; no adapter type or state is tested. Any other answer, or no such adapter, gives 0.
#include <functional>

namespace PostHog::MachineID::detail {

inline constexpr unsigned long kAdapterBufferSize = 15000;

// One call of the adapter query: fills `buffer` of `*size` bytes, or sets `*size` to the size
// it needs, and returns the Windows result code.
using AdapterQuery = std::function<unsigned long(void* buffer, unsigned long* size)>;

unsigned long long nodeFromAdapterQuery(const AdapterQuery& query);

}  // namespace PostHog::MachineID::detail
