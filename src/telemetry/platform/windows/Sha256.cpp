// SHA-256 of the machine identifier on Windows: the system's CNG provider, through the
// open / create / hash / finish sequence (BCryptHash itself needs Windows 10).
#include <windows.h>

#include <bcrypt.h>

#include <climits>

#include "MachineID.h"

namespace PostHog::MachineID::detail {
namespace {

bool succeeded(NTSTATUS status) {
    return status >= 0;
}

}  // namespace

bool sha256(const std::string& text, std::array<unsigned char, 32>& digest) {
    if (text.size() > ULONG_MAX) {
        return false;
    }
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!succeeded(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        return false;
    }
    bool ok = false;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // With no object buffer given, CNG allocates the hash object itself.
    if (succeeded(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
        auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(text.data()));
        ok = succeeded(::BCryptHashData(hash, bytes, static_cast<ULONG>(text.size()), 0)) &&
             succeeded(::BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
        ::BCryptDestroyHash(hash);
    }
    ::BCryptCloseAlgorithmProvider(algorithm, 0);
    return ok;
}

}  // namespace PostHog::MachineID::detail
