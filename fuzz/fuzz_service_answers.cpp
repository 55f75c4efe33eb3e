// The readers of the web service's version answer and of the resolvers' DNS-over-HTTPS answers.
#include "fuzz_check.h"

#include "core/net/ip_address.h"
#include "data/doh_answer.h"
#include "state/update_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray body = fuzz_check::bytes(data + 1, size - 1);
    if (data[0] % 2) {
        if (const auto address = doh_answer::firstAddress(body))
            fuzz_check::require(ip_address::isLiteral(*address), "an address");
    } else {
        update_reply::read(body);
    }
    return 0;
}
