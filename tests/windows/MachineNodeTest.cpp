// The machine node from the adapter list: the walk in list order, the one retry with the size
// the query reports, and the real query on this machine. A fake query builds the list in the
// buffer it is given, as GetAdaptersAddresses does.
#include <gtest/gtest.h>

#include <winsock2.h>
// The IP helper declarations need the socket declarations first.
#include <iphlpapi.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <vector>

#include "AdapterNode.h"
#include "MachineID.h"

namespace {

namespace md = PostHog::MachineID::detail;

struct FakeAdapter {
    std::vector<unsigned char> address;  // physical address bytes, any length up to 8
};

// A query that needs `needed` bytes and answers with `adapters` once the buffer is that big;
// `answers` overrides the result of the first calls (for example a failure).
struct FakeQuery {
    std::vector<FakeAdapter> adapters;
    unsigned long needed = 0;  // at least the records themselves
    std::vector<unsigned long> answers;
    std::vector<unsigned long> sizesSeen;

    md::AdapterQuery query() {
        return [this](void* buffer, unsigned long* size) -> unsigned long {
            sizesSeen.push_back(*size);
            const std::size_t call = sizesSeen.size() - 1;
            if (call < answers.size() && answers[call] != ERROR_SUCCESS) {
                if (answers[call] == ERROR_BUFFER_OVERFLOW) {
                    *size = needed;
                }
                return answers[call];
            }
            const auto need = std::max<unsigned long>(
                needed, static_cast<unsigned long>(adapters.size() * sizeof(IP_ADAPTER_ADDRESSES)));
            if (*size < need) {
                *size = need;
                return ERROR_BUFFER_OVERFLOW;
            }
            auto* records = static_cast<IP_ADAPTER_ADDRESSES*>(buffer);
            for (std::size_t i = 0; i < adapters.size(); ++i) {
                IP_ADAPTER_ADDRESSES& record = records[i];
                std::memset(&record, 0, sizeof record);
                record.Length = sizeof record;
                record.PhysicalAddressLength = static_cast<DWORD>(adapters[i].address.size());
                std::memcpy(record.PhysicalAddress, adapters[i].address.data(), adapters[i].address.size());
                record.Next = i + 1 < adapters.size() ? &records[i + 1] : nullptr;
            }
            return ERROR_SUCCESS;
        };
    }
};

TEST(WindowsAdapterWalk, takes_the_first_adapter_with_a_non_zero_six_byte_address) {
    FakeQuery fake;
    fake.adapters = {
        {{}},                                                // loopback: no physical address
        {{0, 0, 0, 0, 0, 0}},                                // all zero
        {{0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},  // 8 bytes (a tunnel)
        {{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}},
        {{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}},
    };
    EXPECT_EQ(md::nodeFromAdapterQuery(fake.query()), 0x001a2b3c4d5eULL);
    EXPECT_EQ(fake.sizesSeen, std::vector<unsigned long>{md::kAdapterBufferSize});
}

TEST(WindowsAdapterWalk, no_qualifying_adapter_gives_node_zero) {
    FakeQuery fake;
    fake.adapters = {{{}}, {{0, 0, 0, 0, 0, 0}}, {{1, 2, 3, 4, 5}}};
    EXPECT_EQ(md::nodeFromAdapterQuery(fake.query()), 0U);
}

TEST(WindowsAdapterWalk, a_too_small_buffer_is_grown_to_the_reported_size_once) {
    FakeQuery fake;
    fake.adapters = std::vector<FakeAdapter>(100, FakeAdapter{{}});
    fake.needed = static_cast<unsigned long>(fake.adapters.size() * sizeof(IP_ADAPTER_ADDRESSES));
    ASSERT_GT(fake.needed, md::kAdapterBufferSize);  // more adapters than fit in 15000 bytes
    fake.adapters.back().address = {0x00, 0x00, 0x00, 0x00, 0x00, 0x2a};
    EXPECT_EQ(md::nodeFromAdapterQuery(fake.query()), 0x2aULL);
    EXPECT_EQ(fake.sizesSeen, (std::vector<unsigned long>{md::kAdapterBufferSize, fake.needed}));
}

TEST(WindowsAdapterWalk, a_second_overflow_or_a_failure_gives_node_zero_without_a_third_call) {
    FakeQuery overflowing;
    overflowing.adapters = {{{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}};
    overflowing.answers = {ERROR_BUFFER_OVERFLOW, ERROR_BUFFER_OVERFLOW};
    EXPECT_EQ(md::nodeFromAdapterQuery(overflowing.query()), 0U);
    EXPECT_EQ(overflowing.sizesSeen.size(), 2U);

    FakeQuery failing;
    failing.adapters = overflowing.adapters;
    failing.answers = {ERROR_NO_DATA};
    EXPECT_EQ(md::nodeFromAdapterQuery(failing.query()), 0U);
    EXPECT_EQ(failing.sizesSeen.size(), 1U);
}

TEST(WindowsAdapterWalk, the_real_query_gives_a_node_that_hashes_like_any_other) {
    const unsigned long long node = PostHog::MachineID::readPrimaryMacNode();
    EXPECT_LT(node, 1ULL << 48U);
    const std::string id = PostHog::MachineID::getHashedMacId();
    if (node == 0) {
        EXPECT_EQ(id, "");
    } else {
        EXPECT_EQ(id, PostHog::MachineID::getHashedMacIdFromNode(node));
        EXPECT_TRUE(
            std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    }
}

}  // namespace
