#pragma once
// An anonymous, stable machine identifier derived from the first usable 48-bit network
// hardware address (the "node"): the node is written as a short colon-separated text, that
// text is hashed with SHA-256 and the first 128 bits of the digest are written as 36
// lowercase characters grouped 8-4-4-4-12.
//
// The text is built from bytes taken at 2-bit (not 8-bit) steps of the node, so only the
// node's low 18 bits matter. Identities the analytics service already holds depend on this
// exact derivation: do not "fix" it.
//
// Stateless; no cache, no lock, nothing reported. Empty results mean "no identifier".
#include <array>
#include <string>

namespace PostHog::MachineID {

namespace detail {

// SHA-256 digest of `text` into `digest` (platform file: OpenSSL on Linux, CNG on Windows);
// false when the system's hash provider fails.
bool sha256(const std::string& text, std::array<unsigned char, 32>& digest);

}  // namespace detail

// The node of the first suitable network interface, hashed; "" when there is none.
std::string getHashedMacId();

// "" for node 0 (nothing hashed), else the identifier of that node.
std::string getHashedMacIdFromNode(unsigned long long node);

// An identifier kept in a file: the trimmed first line of `path` when not blank, else
// getHashedMacId(), written to `path` (no line end, folder not created) when not empty.
std::string getHashedMacIdWithFallback(const std::string& path);

// The node (48-bit address, big-endian in the low bits) of the first interface the system
// lists with a 6-byte non-zero hardware address; 0 when none. Platform file.
unsigned long long readPrimaryMacNode();

// The 17-character text that is hashed for `node` (exposed for tests).
std::string nodeText(unsigned long long node);

}  // namespace PostHog::MachineID
