// The machine node on Linux: the first interface address of family AF_PACKET with a 6-byte,
// non-zero hardware address, in the order the system lists them. No interface flag is
// tested: the list order alone decides.
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

#include <memory>

#include "MachineID.h"

namespace PostHog::MachineID {
namespace {

struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

}  // namespace

unsigned long long readPrimaryMacNode() {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        return 0;
    }
    const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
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

}  // namespace PostHog::MachineID
