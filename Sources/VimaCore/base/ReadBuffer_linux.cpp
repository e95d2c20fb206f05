#include "base/ReadBuffer.h"

#include <sys/mman.h>

ReadBuffer::ReadBuffer(std::size_t bytes) : size_(bytes) {
    // MAP_POPULATE: the pages come in one call, not one fault each.
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped != MAP_FAILED) {
        data_ = static_cast<char*>(mapped);
        mapped_ = true;
    } else {
        data_ = new char[bytes];
    }
}

ReadBuffer::~ReadBuffer() {
    if (mapped_)
        ::munmap(data_, size_);
    else
        delete[] data_;
}
