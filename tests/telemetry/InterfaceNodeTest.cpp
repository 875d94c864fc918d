// The machine node from interface lists as getifaddrs returns them (the Linux form).
#include <gtest/gtest.h>

#include <linux/if_packet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/linux/InterfaceNode.h"

// Interface lists built by hand, as getifaddrs would return them.
namespace {

// Entries point into the list's own storage, so a list can move but never be copied.
class InterfaceList {
public:
    // The builder calls need an empty list to start from, and this must be spelled out because
    // declaring the constructors below removes the implicit default one.
    InterfaceList() = default;
    // Moving a deque or vector hands its elements over in place, so ifa_addr pointers set before
    // the move still reach the right sockaddr afterwards.
    InterfaceList(InterfaceList&&) = default;
    InterfaceList(const InterfaceList&) = delete;
    InterfaceList& operator=(const InterfaceList&) = delete;

    // The address may hold at most eight bytes, the size of sll_addr. An empty one, as for "lo",
    // leaves the length 0 and the bytes zero.
    InterfaceList& packet(const char* name, std::vector<unsigned char> address) {
        auto& link = links_.emplace_back();
        link.sll_family = AF_PACKET;
        link.sll_halen = static_cast<unsigned char>(address.size());
        std::copy(address.begin(), address.end(), link.sll_addr);
        return add(name, reinterpret_cast<sockaddr*>(&link));
    }
    InterfaceList& inet(const char* name) {
        auto& in = inets_.emplace_back();
        in.sin_family = AF_INET;
        return add(name, reinterpret_cast<sockaddr*>(&in));
    }
    InterfaceList& noAddress(const char* name) { return add(name, nullptr); }

    // Links the entries only now, because push_back in add() may move the vector's storage and
    // would leave earlier ifa_next pointers dangling. The last entry keeps its null ifa_next, and
    // an empty list gives null. Adding another entry can invalidate the returned pointer.
    const ifaddrs* head() {
        for (std::size_t i = 0; i + 1 < entries_.size(); ++i) {
            entries_[i].ifa_next = &entries_[i + 1];
        }
        return entries_.empty() ? nullptr : &entries_.front();
    }

private:
    // Keeps the name pointer without copying the text, so the name must outlive the list; string
    // literals do.
    InterfaceList& add(const char* name, sockaddr* address) {
        ifaddrs entry{};
        entry.ifa_name = const_cast<char*>(name);
        entry.ifa_addr = address;
        entries_.push_back(entry);
        return *this;
    }
    std::deque<sockaddr_ll> links_;  // stable addresses
    std::deque<sockaddr_in> inets_;
    std::vector<ifaddrs> entries_;
};

TEST(InterfaceNodeTest, FirstUsableHardwareAddressInListOrder) {
    using PostHog::MachineID::detail::nodeFromInterfaceList;
    struct Case {
        const char* what;
        InterfaceList list;
        unsigned long long node;
    };
    std::vector<Case> cases;
    // The builder calls return an lvalue reference, so the chained cases need std::move: the list
    // has no copy constructor.
    cases.push_back({"empty list", InterfaceList(), 0});
    cases.push_back({"loopback only", std::move(InterfaceList().packet("lo", {})), 0});
    cases.push_back(
        {"all-zero addresses",
         std::move(InterfaceList().packet("lo", {0, 0, 0, 0, 0, 0}).packet("d", {0, 0, 0, 0, 0, 0})), 0});
    // The first byte is the most significant: 02 fc 00 00 00 01 becomes 0x02fc00000001.
    cases.push_back(
        {"other families and missing addresses skipped",
         std::move(InterfaceList().noAddress("tun0").inet("eth0").packet("eth0", {0x02, 0xfc, 0, 0, 0, 1})),
         0x02fc00000001ULL});
    // "b" stands before "a", so choosing by name would give 0x010203040506 instead.
    cases.push_back({"list order decides",
                     std::move(InterfaceList()
                                   .packet("lo", {})
                                   .packet("b", {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6})
                                   .packet("a", {1, 2, 3, 4, 5, 6})),
                     0xa1b2c3d4e5f6ULL});
    // Eight bytes are not cut down to six; the search goes on to eth1, whose bytes read as 9.
    cases.push_back(
        {"other address lengths skipped",
         std::move(
             InterfaceList().packet("ib0", {1, 2, 3, 4, 5, 6, 7, 8}).packet("eth1", {0, 0, 0, 0, 0, 9})),
         9ULL});
    for (auto& c : cases) {
        EXPECT_EQ(nodeFromInterfaceList(c.list.head()), c.node) << c.what;
    }
}

}  // namespace
