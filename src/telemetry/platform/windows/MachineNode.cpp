// The machine node on Windows, from the adapter list of GetAdaptersAddresses.
#include <winsock2.h>
// The IP helper declarations need the socket and base declarations first.
#include <iphlpapi.h>
#include <windows.h>

#include <vector>

#include "AdapterNode.h"
#include "MachineID.h"

namespace PostHog::MachineID {

namespace detail {

unsigned long long nodeFromAdapterQuery(const AdapterQuery& query) {
    // Unsigned long words keep the buffer aligned for the adapter records.
    const auto words = [](unsigned long bytes) {
        return (bytes + sizeof(unsigned long long) - 1) / sizeof(unsigned long long);
    };
    unsigned long size = kAdapterBufferSize;
    std::vector<unsigned long long> buffer(words(size), 0);
    unsigned long result = query(buffer.data(), &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        buffer.assign(words(size), 0);
        result = query(buffer.data(), &size);
    }
    if (result != ERROR_SUCCESS) {
        return 0;
    }
    for (const auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        if (adapter->PhysicalAddressLength != 6) {
            continue;
        }
        unsigned long long node = 0;
        for (int i = 0; i < 6; ++i) {
            node = (node << 8U) | adapter->PhysicalAddress[i];
        }
        if (node != 0) {
            return node;
        }
    }
    return 0;
}

}  // namespace detail

unsigned long long readPrimaryMacNode() {
    return detail::nodeFromAdapterQuery([](void* buffer, unsigned long* size) {
        return ::GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, static_cast<IP_ADAPTER_ADDRESSES*>(buffer),
                                      size);
    });
}

}  // namespace PostHog::MachineID
