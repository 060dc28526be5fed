#pragma once

#include <QByteArray>

#include <memory>

struct evp_md_ctx_st;

// SHA-256 of a stream of bytes, through OpenSSL (which uses the processor's SHA instructions where it has
// them), so a download is hashed as it arrives rather than read again afterwards.
namespace ovrs {

class Sha256Stream
{
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream &) = delete;
    Sha256Stream &operator=(const Sha256Stream &) = delete;

    void add(const char *data, qint64 size);
    // The 32 bytes of the digest; the stream starts again afterwards. Empty after an error.
    QByteArray result();

private:
    void restart();

    evp_md_ctx_st *m_context = nullptr;
    bool m_ok = false;
};

} // namespace ovrs
