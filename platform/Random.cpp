/*
 * Supplies random bytes, numbers and hexadecimal text, all drawn through RandomBytes, so they
 * share its rule: full success or the end of the process. No state is kept between calls.
 */
#include "platform/Random.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>

namespace Tresora::Platform {

void RandomBytes(void* buf, size_t n) {
    unsigned char* p = static_cast<unsigned char*>(buf);
    while (n > 0) {
        // getrandom may deliver fewer bytes than asked, so the loop goes on from where it stopped;
        // a signal before any byte arrived (EINTR) just repeats the call.
        ssize_t r = getrandom(p, n, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            fprintf(stderr, "Tresora: the system random source failed\n");
            abort();
        }
        p += r;
        n -= size_t(r);
    }
}

uint32_t RandomUint32() {
    uint32_t v;
    RandomBytes(&v, sizeof v);
    return v;
}

uint32_t RandomBelow(uint32_t bound) {
    // Rejection sampling keeps the distribution uniform.
    uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
    // With bound 10, limit is 4294967290: the six values from there up are drawn again, as they
    // would favour the remainders 0 to 5. At least half of all draws pass, whatever the bound.
    for (;;) {
        uint32_t v = RandomUint32();
        if (v < limit) return v % bound;
    }
}

CString RandomHex(size_t count, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    CString out(count, '0');
    unsigned char buf[64];
    size_t i = 0;
    while (i < count) {
        // Each byte gives two digits, rounded up for an odd count: 5 digits take 3 bytes, and the
        // low half of the last is unused.
        size_t take = (count - i + 1) / 2;
        if (take > sizeof buf) take = sizeof buf;
        RandomBytes(buf, take);
        for (size_t k = 0; k < take && i < count; ++k) {
            out[i++] = digits[buf[k] >> 4];
            if (i < count) out[i++] = digits[buf[k] & 15];
        }
    }
    return out;
}

}  // namespace Tresora::Platform
