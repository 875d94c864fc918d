// Machine identifier: node text, digest, shape and the persisted form.
#include <gtest/gtest.h>

#include <regex>

#include "MachineID.h"
#include "PostHogClient.h"
#include "TempDir.h"

namespace {

using namespace PostHog::MachineID;

bool hasIdentifierShape(const std::string& id) {
    // Static, so the pattern is compiled once. It asks for 32 lowercase hex digits and four
    // hyphens, 36 characters.
    static const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return std::regex_match(id, shape);
}

TEST(MachineIdTest, NodeZeroGivesNothing) {
    // Node 0 stands for no usable interface. It gives an empty text instead of a hash that all
    // such machines would share.
    EXPECT_EQ(getHashedMacIdFromNode(0), "");
}

TEST(MachineIdTest, NodeTextUsesTwoBitSteps) {
    EXPECT_EQ(nodeText(1), "00:00:00:00:00:01");
    // Each pair is the low byte of the node shifted right by 10, 8, 6, 4, 2 and 0 bits. The low 16
    // bits, 0xe5f6, give f6 unshifted and 7d after a shift by 2. Shifting by whole bytes would
    // change every stored identifier.
    EXPECT_EQ(nodeText(0xa1b2c3d4e5f6ULL), "39:e5:97:5f:7d:f6");
}

TEST(MachineIdTest, NodeOneHashesItsText) {
    // The first 128 bits of SHA-256("00:00:00:00:00:01").
    EXPECT_EQ(getHashedMacIdFromNode(1), "7504b437-8b5d-0f8f-445e-efd8b518ff52");
}

TEST(MachineIdTest, OnlyTheLow18BitsMatter) {
    const unsigned long long node = 0xa1b2c3d4e5f6ULL;
    // The largest shift is 10 and a pair takes 8 bits, so bits 0 to 17 count. Flipping bit 18
    // changes nothing; flipping bit 17 changes the first pair.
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
    // The node depends on the machine and may be 0; then both sides are empty and the comparisons
    // still hold.
    const auto node = readPrimaryMacNode();
    EXPECT_EQ(getHashedMacId(), getHashedMacIdFromNode(node));
    EXPECT_EQ(PostHog::Client::generateMachineId(), getHashedMacId());
    EXPECT_LE(node, 0xffffffffffffULL);
}

class PersistedIdTest : public ::testing::Test {
protected:
    // Must be declared before path, whose initialiser reads it.
    testsupport::TempDir dir;
    std::string path = (dir.path() / "machine_id").string();
};

TEST_F(PersistedIdTest, StoredTokenIsTrimmedAndNotRewritten) {
    testsupport::writeFile(path, "  stored-token \t\r\nsecond line\n");
    // Only the first line counts, trimmed of blanks and the carriage return. Its shape is not
    // checked.
    EXPECT_EQ(getHashedMacIdWithFallback(path), "stored-token");
    EXPECT_EQ(PostHog::Client::generateMachineId(path), "stored-token");
    EXPECT_EQ(testsupport::readFile(path), "  stored-token \t\r\nsecond line\n");
}

TEST_F(PersistedIdTest, BlankFileIsRecomputedAndOverwritten) {
    testsupport::writeFile(path, " \t \nnext\n");
    const auto machine = getHashedMacId();
    EXPECT_EQ(getHashedMacIdWithFallback(path), machine);
    // A blank first line counts as no token even though more text follows. Without an identifier
    // to store, the file keeps its old content.
    EXPECT_EQ(testsupport::readFile(path), machine.empty() ? " \t \nnext\n" : machine);
}

TEST_F(PersistedIdTest, MissingFileIsCreatedOnlyWithAnIdentifier) {
    const auto machine = getHashedMacId();
    EXPECT_EQ(getHashedMacIdWithFallback(path), machine);
    // An empty identifier must not leave an empty file behind.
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
    // The identifier is still returned when it cannot be stored.
    EXPECT_EQ(getHashedMacIdWithFallback(nested), getHashedMacId());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

}  // namespace
