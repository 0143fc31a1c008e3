#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

namespace rdf::testing {

// A text of any size that costs no memory: address space whose pages, all zero bytes, the system
// backs with one shared page as long as nothing writes to them. Only the pages a head and a tail
// are written to take memory of their own, so a text of 4 GiB or more reads as if it were there.
class UnbackedText {
 public:
  UnbackedText(std::size_t size, std::string_view head = {}, std::string_view tail = {})
      : size_(size) {
    void* pages = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(pages);
    if (!head.empty()) std::memcpy(data_, head.data(), head.size());
    if (!tail.empty()) std::memcpy(data_ + size_ - tail.size(), tail.data(), tail.size());
  }
  ~UnbackedText() { munmap(data_, size_); }
  UnbackedText(const UnbackedText&) = delete;
  UnbackedText& operator=(const UnbackedText&) = delete;

  std::string_view view() const { return {data_, size_}; }

 private:
  std::size_t size_;
  char* data_ = nullptr;
};

}  // namespace rdf::testing
