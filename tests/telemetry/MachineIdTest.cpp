// Machine identifier: node text, digest, shape and the persisted form.
#include <gtest/gtest.h>

#include <linux/if_packet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <deque>
#include <regex>
#include <vector>

#include "MachineID.h"
#include "PostHogClient.h"
#include "TempDir.h"
#include "platform/linux/InterfaceNode.h"

namespace {

using namespace PostHog::MachineID;

bool hasIdentifierShape(const std::string& id) {
    static const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return std::regex_match(id, shape);
}

TEST(MachineIdTest, NodeZeroGivesNothing) {
    EXPECT_EQ(getHashedMacIdFromNode(0), "");
}

TEST(MachineIdTest, NodeTextUsesTwoBitSteps) {
    EXPECT_EQ(nodeText(1), "00:00:00:00:00:01");
    EXPECT_EQ(nodeText(0xa1b2c3d4e5f6ULL), "39:e5:97:5f:7d:f6");
}

TEST(MachineIdTest, NodeOneHashesItsText) {
    // The first 128 bits of SHA-256("00:00:00:00:00:01").
    EXPECT_EQ(getHashedMacIdFromNode(1), "7504b437-8b5d-0f8f-445e-efd8b518ff52");
}

TEST(MachineIdTest, OnlyTheLow18BitsMatter) {
    const unsigned long long node = 0xa1b2c3d4e5f6ULL;
    EXPECT_EQ(getHashedMacIdFromNode(node), getHashedMacIdFromNode(node ^ (1ULL << 18)));
    EXPECT_EQ(getHashedMacIdFromNode(node), getHashedMacIdFromNode(node & 0x3ffffULL));
    EXPECT_NE(getHashedMacIdFromNode(node), getHashedMacIdFromNode(node ^ (1ULL << 17)));
}

TEST(MachineIdTest, IdentifierHasTheUuidShape) {
    for (const unsigned long long node : {1ULL, 2ULL, 0x3ffffULL, 0xffffffffffffULL, 0xa1b2c3d4e5f6ULL}) {
        const auto id = getHashedMacIdFromNode(node);
        EXPECT_EQ(id.size(), 36U);
        EXPECT_TRUE(hasIdentifierShape(id)) << id;
    }
}

TEST(MachineIdTest, MachineIdentifierMatchesTheSystemsFirstNode) {
    const auto node = readPrimaryMacNode();
    EXPECT_EQ(getHashedMacId(), getHashedMacIdFromNode(node));
    EXPECT_EQ(PostHog::Client::generateMachineId(), getHashedMacId());
    EXPECT_LE(node, 0xffffffffffffULL);
}

class PersistedIdTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::string path = (dir.path() / "machine_id").string();
};

TEST_F(PersistedIdTest, StoredTokenIsTrimmedAndNotRewritten) {
    testsupport::writeFile(path, "  stored-token \t\r\nsecond line\n");
    EXPECT_EQ(getHashedMacIdWithFallback(path), "stored-token");
    EXPECT_EQ(PostHog::Client::generateMachineId(path), "stored-token");
    EXPECT_EQ(testsupport::readFile(path), "  stored-token \t\r\nsecond line\n");
}

TEST_F(PersistedIdTest, BlankFileIsRecomputedAndOverwritten) {
    testsupport::writeFile(path, " \t \nnext\n");
    const auto machine = getHashedMacId();
    EXPECT_EQ(getHashedMacIdWithFallback(path), machine);
    EXPECT_EQ(testsupport::readFile(path), machine.empty() ? " \t \nnext\n" : machine);
}

TEST_F(PersistedIdTest, MissingFileIsCreatedOnlyWithAnIdentifier) {
    const auto machine = getHashedMacId();
    EXPECT_EQ(getHashedMacIdWithFallback(path), machine);
    EXPECT_EQ(std::filesystem::exists(path), !machine.empty());
    if (!machine.empty()) {
        EXPECT_EQ(testsupport::readFile(path), machine);  // no line end
    }
}

TEST_F(PersistedIdTest, EmptyPathTouchesNoFile) {
    EXPECT_EQ(getHashedMacIdWithFallback(""), getHashedMacId());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(PersistedIdTest, MissingFolderIsNotCreated) {
    const auto nested = (dir.path() / "no" / "such" / "id").string();
    EXPECT_EQ(getHashedMacIdWithFallback(nested), getHashedMacId());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

}  // namespace

// Interface lists built by hand, as getifaddrs would return them.
namespace {

// Entries point into the list's own storage, so a list can move but never be copied.
class InterfaceList {
public:
    InterfaceList() = default;
    InterfaceList(InterfaceList&&) = default;
    InterfaceList(const InterfaceList&) = delete;
    InterfaceList& operator=(const InterfaceList&) = delete;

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

    const ifaddrs* head() {
        for (std::size_t i = 0; i + 1 < entries_.size(); ++i) {
            entries_[i].ifa_next = &entries_[i + 1];
        }
        return entries_.empty() ? nullptr : &entries_.front();
    }

private:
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
    cases.push_back({"empty list", InterfaceList(), 0});
    cases.push_back({"loopback only", std::move(InterfaceList().packet("lo", {})), 0});
    cases.push_back(
        {"all-zero addresses",
         std::move(InterfaceList().packet("lo", {0, 0, 0, 0, 0, 0}).packet("d", {0, 0, 0, 0, 0, 0})), 0});
    cases.push_back(
        {"other families and missing addresses skipped",
         std::move(InterfaceList().noAddress("tun0").inet("eth0").packet("eth0", {0x02, 0xfc, 0, 0, 0, 1})),
         0x02fc00000001ULL});
    cases.push_back({"list order decides",
                     std::move(InterfaceList()
                                   .packet("lo", {})
                                   .packet("b", {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6})
                                   .packet("a", {1, 2, 3, 4, 5, 6})),
                     0xa1b2c3d4e5f6ULL});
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
