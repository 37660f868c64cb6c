/*
 * Makes a throwaway P-256 certificate authority, writes its certificate as PEM to ca.pem in the
 * given folder for a client to trust, and issues server identities signed by it. Keys and
 * certificates come back in shared_ptr owners that free with the matching OpenSSL function; failed
 * key generation, extension parsing, signing or file writing throws runtime_error.
 */
#include "support/test_certificates.h"

#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace qb::test {
namespace {

std::shared_ptr<EVP_PKEY> new_key() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("key generation failed");
    return {key, EVP_PKEY_free};
}

std::shared_ptr<X509> new_cert(EVP_PKEY* key, const char* common_name, const TlsIdentity* issuer,
                               const std::vector<std::pair<int, std::string>>& extensions) {
    // Shared by every certificate made in the process, so issued certificates don't repeat a
    // serial number.
    static long serial = 1;
    std::shared_ptr<X509> cert(X509_new(), X509_free);
    X509* x = cert.get();
    X509_set_version(x, X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    // Valid from an hour ago to two days ahead, so a small clock difference doesn't make a fresh
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 2 * 86400);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                               0);
    // With no issuer the certificate names itself as issuer and is signed with its own key below,
    // which makes the authority self-signed.
    X509* issuer_cert = issuer ? issuer->cert.get() : x;
    X509_set_issuer_name(x, X509_get_subject_name(issuer_cert));
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Ties issuer and subject together, which the hash and keyid extensions need to derive their
    // key identifiers.
    X509V3_set_ctx(&ctx, issuer_cert, x, nullptr, nullptr, 0);
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
        if (!extension) throw std::runtime_error("bad certificate extension " + value);
        X509_add_ext(x, extension, -1);
        // X509_add_ext keeps its own copy, so the made extension is freed here.
        X509_EXTENSION_free(extension);
    }
    if (X509_sign(x, issuer ? issuer->key.get() : key, EVP_sha256()) == 0)
        throw std::runtime_error("certificate signing failed");
    return cert;
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::filesystem::path& folder) : ca_file_(folder / "ca.pem") {
    ca_.key = new_key();
    ca_.cert = new_cert(ca_.key.get(), "Quillbend test CA", nullptr,
                        {{NID_basic_constraints, "critical,CA:TRUE"},
                         {NID_key_usage, "critical,keyCertSign,cRLSign"},
                         {NID_subject_key_identifier, "hash"}});
    FILE* out = std::fopen(ca_file_.c_str(), "w");
    if (!out) throw std::runtime_error("cannot write " + ca_file_.string());
    const bool written = PEM_write_X509(out, ca_.cert.get()) == 1;
    if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + ca_file_.string());
}

TlsIdentity TestCertificateAuthority::issue(const std::string& names) const {
    TlsIdentity server;
    server.key = new_key();
    server.cert = new_cert(server.key.get(), "Quillbend test server", &ca_,
                           {{NID_basic_constraints, "CA:FALSE"},
                            {NID_subject_alt_name, names},
                            {NID_key_usage, "critical,digitalSignature"},
                            {NID_ext_key_usage, "serverAuth"},
                            {NID_authority_key_identifier, "keyid"}});
    return server;
}

}  // namespace qb::test
