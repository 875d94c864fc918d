// SHA-256 of the machine identifier on Linux: OpenSSL.
#include <openssl/sha.h>

#include "MachineID.h"

namespace PostHog::MachineID::detail {

bool sha256(const std::string& text, std::array<unsigned char, 32>& digest) {
    static_assert(SHA256_DIGEST_LENGTH == 32);
    return SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data()) != nullptr;
}

}  // namespace PostHog::MachineID::detail
