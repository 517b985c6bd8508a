/*
 * Makes a P-256 key and a certificate signed with that same key, and writes both as PEM files.
 * write_self_signed fills in the certificate, signs it, and only then touches the disk, key first.
 * It returns an empty string on success and a readable message otherwise. Existing files are not
 * overwritten: if either is already there, the call fails.
 */
#include "server/tls_identity.h"

#include <fcntl.h>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

namespace server {

namespace {

template <auto Free> struct Deleter {
    template <typename T> void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Ext = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

std::string openssl_error(const std::string &what) {
    char buf[256] = "";
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    return what + ": " + buf;
}

bool add_extension(X509 *cert, int nid, const std::string &value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject, because it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    Ext ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// The key file is created private: it never exists with wider permissions, not even briefly.
bool write_pem(const std::filesystem::path &file, mode_t mode, bool (*write)(FILE *, void *), void *what) {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        return false;
    }
    bool ok = write(f, what);
    // fclose flushes the buffer, so a full disk may show up only here. It also runs after a failed
    // write, to close the descriptor.
    return fclose(f) == 0 && ok;
}

} // namespace

std::string write_self_signed(const std::filesystem::path &key_file, const std::filesystem::path &cert_file,
                              const std::string &host) {
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        return openssl_error("key generation failed");
    Cert cert(X509_new());
    if (!cert)
        return openssl_error("certificate allocation failed");
    // Versions count from 0, so 2 is X.509 v3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial within 16 bytes: DER puts a zero byte before a first
    // byte of 0x80 or more.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from an hour ago, so a client whose clock runs a little behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(host.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    std::string san = "DNS:localhost,IP:127.0.0.1,IP:::1";
    // The fixed list already names localhost, so that host is not added a second time.
    if (host != "localhost")
        san = "DNS:" + host + "," + san;
    if (!add_extension(cert.get(), NID_subject_alt_name, san) ||
        !add_extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !add_extension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign"))
        return openssl_error("certificate extensions failed");
    // The signature covers the fields and extensions set above, so the certificate must not change
    // after it.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        return openssl_error("certificate signing failed");

    auto write_key = [](FILE *f, void *k) {
        return PEM_write_PrivateKey(f, static_cast<EVP_PKEY *>(k), nullptr, nullptr, 0, nullptr, nullptr) ==
               1;
    };
    auto write_cert = [](FILE *f, void *c) { return PEM_write_X509(f, static_cast<X509 *>(c)) == 1; };
    if (!write_pem(key_file, 0600, write_key, key.get()))
        return key_file.string() + ": cannot be written";
    if (!write_pem(cert_file, 0644, write_cert, cert.get()))
        return cert_file.string() + ": cannot be written";
    return {};
}

} // namespace server
