// The machine node on Linux, from the getifaddrs entries of family AF_PACKET.
#include <linux/if_packet.h>
#include <sys/socket.h>

#include <memory>

#include "InterfaceNode.h"
#include "MachineID.h"

namespace PostHog::MachineID {
namespace {

struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

}  // namespace

namespace detail {

unsigned long long nodeFromInterfaceList(const ifaddrs* list) {
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) {
            continue;
        }
        const auto* link = reinterpret_cast<const sockaddr_ll*>(static_cast<const void*>(entry->ifa_addr));
        if (link->sll_halen != 6) {
            continue;
        }
        unsigned long long node = 0;
        for (int i = 0; i < 6; ++i) {
            node = (node << 8) | link->sll_addr[i];
        }
        if (node != 0) {
            return node;
        }
    }
    return 0;
}

}  // namespace detail

unsigned long long readPrimaryMacNode() {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        return 0;
    }
    const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);
    return detail::nodeFromInterfaceList(list.get());
}

}  // namespace PostHog::MachineID
