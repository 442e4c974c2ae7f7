/*
 * Hashes the bytes in one libcrypto call and throws AppError when that fails.
 */
#include "core/Sha256.h"

#include <openssl/evp.h>

#include "core/Error.h"

namespace norvessa {

Sha256Digest sha256(std::string_view bytes) {
    Sha256Digest digest{};
    unsigned int length = 0;
    // Only 1 means success, and the written length must fill all 32 bytes.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        throw AppError("SHA-256 is not available");
    return digest;
}

}  // namespace norvessa
