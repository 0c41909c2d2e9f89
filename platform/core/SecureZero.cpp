#include "platform/core/SecureZero.h"

#include <openssl/crypto.h>

LPVOID SecureZeroMemory(LPVOID block, SIZE_T size)
{
    // OPENSSL_cleanse is written so that the stores stay even when the block
    // is never read again.
    if (block && size)
        OPENSSL_cleanse(block, size);
    return block;
}
