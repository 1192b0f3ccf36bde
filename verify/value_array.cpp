/*
 * Grows and fills a ValueArray's owned buffer. append writes into spare capacity directly and
 * grows through resize only when the buffer is full.
 */
#include "verify/value_array.h"

#include <cstring>
#include <new>

bool ValueArray::resize(int32_t n) {
    if (n < 0) return false;
    if (n > capacity) {
        int32_t extra = capacity > 32 ? capacity : 32;
        // Adds the old capacity, at least 32, less one: from capacity 32, a resize to 33 reserves
        // 64 slots.
        int64_t wanted = int64_t(n) + extra - 1;
        // Keeps the byte count within INT32_MAX.
        if (wanted > INT32_MAX / int32_t(sizeof(uint32_t))) return false;
        uint32_t* grown = new (std::nothrow) uint32_t[size_t(wanted)];
        if (!grown) return false;
        if (count > 0) std::memcpy(grown, data, size_t(count) * sizeof(uint32_t));
        delete[] data;
        data = grown;
        capacity = int32_t(wanted);
    }
    count = n;
    return true;
}

bool ValueArray::append(uint32_t value) {
    if (count < capacity) {
        data[count++] = value;
        return true;
    }
    if (!resize(count + 1)) return false;
    data[count - 1] = value;
    return true;
}

void ValueArray::clear() {
    delete[] data;
    data = nullptr;
    capacity = 0;
    count = 0;
}
