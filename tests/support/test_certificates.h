#pragma once
// Certificates made on the spot for the local HTTPS server, so no test needs
// a key on disk or a name that resolves outside this machine.
#include <filesystem>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace qb::test {

// A certificate with its private key.
struct TlsIdentity {
    std::shared_ptr<X509> cert;
    std::shared_ptr<EVP_PKEY> key;
};

// A certificate authority of its own, written as a PEM file for clients to
// trust, and the server certificates it signs.
class TestCertificateAuthority {
  public:
    // Writes "ca.pem" into the folder.
    explicit TestCertificateAuthority(const std::filesystem::path& folder);

    const std::filesystem::path& ca_file() const { return ca_file_; }
    // A server certificate for the given subject alternative names, in
    // OpenSSL's notation ("IP:127.0.0.1,DNS:localhost").
    TlsIdentity issue(const std::string& names = "IP:127.0.0.1,DNS:localhost") const;

  private:
    TlsIdentity ca_;
    std::filesystem::path ca_file_;
};

}  // namespace qb::test
