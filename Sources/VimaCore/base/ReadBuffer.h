#pragma once

#include <cstddef>

// Memory for large reads whose pages are all in place from the start: each
// first touch of a fresh page would otherwise cost a page fault, and on a
// virtual machine a few thousand of those take longer than the reads they
// serve. Not copyable.
class ReadBuffer {
public:
    explicit ReadBuffer(std::size_t bytes);
    ~ReadBuffer();
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};
