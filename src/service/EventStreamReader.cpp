/*
 * Cleans the lines that the reader's templates in the header cut from the stream. The ASCII test
 * comes first and lets a plain line be passed on without a copy; only a line with a high byte is
 * rebuilt without its invalid UTF-8. Neither function keeps state between calls.
 */
#include "EventStreamReader.h"

namespace brevanto {

bool EventStreamReader::hasNonAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return true;
    }
    return false;
}

QByteArray EventStreamReader::withoutInvalidUtf8(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar lead = p[i];
        int length = 0;
        uint lowest = 0;
        uint code = 0;
        if (lead < 0x80) {
            out.append(char(lead));
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, lowest = 0x80, code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, lowest = 0x800, code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, lowest = 0x10000, code = lead & 0x07;
        }
        // A length of 0 marks a byte that cannot lead a character; the bounds test keeps the loop
        // from reading past the end.
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            const uchar next = p[i + k];
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses overlong forms and surrogates: E0 80 AF decodes to 0x2F, below the 0x800 that
        // three bytes need.
        valid = valid && code >= lowest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (valid) {
            out.append(reinterpret_cast<const char *>(p + i), length);
            i += length;
        } else {
            ++i; // drop the byte that cannot start a character here, and look again after it
        }
    }
    return out;
}

} // namespace brevanto
