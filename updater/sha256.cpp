/*
 * Keeps one OpenSSL digest context for the object's life; m_ok carries a failure of any step
 * through to an empty result.
 */
#include "updater/sha256.h"

#include <openssl/evp.h>

namespace ovrs {

Sha256Stream::Sha256Stream() : m_context(EVP_MD_CTX_new())
{
    restart();
}

Sha256Stream::~Sha256Stream()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256Stream::restart()
{
    m_ok = m_context && EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) == 1;
}

void Sha256Stream::add(const char *data, qint64 size)
{
    if (m_ok && size > 0)
        m_ok = EVP_DigestUpdate(m_context, data, size_t(size)) == 1;
}

QByteArray Sha256Stream::result()
{
    QByteArray digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    const bool ok =
        m_ok && EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char *>(digest.data()), &length) == 1;
    // A finalised context takes no more data until it is initialised again; ok is kept apart
    // because this overwrites m_ok.
    restart();
    if (!ok)
        return {};
    digest.resize(int(length));
    return digest;
}

} // namespace ovrs
