#include "platform/rtl/BlockPool.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace vemora {

namespace {

constexpr std::size_t kGrain = 64;
constexpr std::size_t kFirstClass = 1024 / kGrain + 1;  // blocks above 1 KB
constexpr std::size_t kLastClass = 4096 / kGrain;
// Enough for the objects of several pages; what a thread frees beyond that goes back at once.
constexpr std::uint32_t kKeptPerClass = 1024;

struct FreeBlock {
  FreeBlock* Next;
};

// Trivially destructible, so it stays usable after the thread's reaper has run: objects freed by
// destructors of statics at exit go straight back to the general allocator.
struct Pools {
  FreeBlock* Heads[kLastClass + 1];
  std::uint32_t Counts[kLastClass + 1];
  bool Closed;
};

thread_local Pools tPools{};

// Gives the kept blocks back when the thread ends.
struct Reaper {
  ~Reaper() {
    for (std::size_t i = kFirstClass; i <= kLastClass; ++i)
      while (FreeBlock* b = tPools.Heads[i]) {
        tPools.Heads[i] = b->Next;
        ::operator delete(b);
      }
    tPools.Closed = true;
  }
};

// The thread's lists, with their reaper registered on first use.
Pools& LocalPools() {
  thread_local Reaper reaper;
  (void)reaper;
  return tPools;
}

std::size_t ClassOf(std::size_t Size) {
  const std::size_t c = (Size + kGrain - 1) / kGrain;
  return c >= kFirstClass && c <= kLastClass ? c : 0;
}

}  // namespace

void* PooledAllocate(std::size_t Size) {
  const std::size_t c = kBlockPooling ? ClassOf(Size) : 0;
  if (c == 0) return ::operator new(Size);
  Pools& p = LocalPools();
  if (FreeBlock* b = p.Heads[c]) {
    p.Heads[c] = b->Next;
    --p.Counts[c];
    return b;
  }
  return ::operator new(c * kGrain);
}

void PooledRelease(void* Block, std::size_t Size) noexcept {
  if (!Block) return;
  const std::size_t c = kBlockPooling ? ClassOf(Size) : 0;
  if (c == 0 || tPools.Closed) {
    ::operator delete(Block);
    return;
  }
  Pools& p = LocalPools();
  if (p.Counts[c] >= kKeptPerClass) {
    ::operator delete(Block);
    return;
  }
  auto* b = static_cast<FreeBlock*>(Block);
  b->Next = p.Heads[c];
  p.Heads[c] = b;
  ++p.Counts[c];
}

void* MapAlignedBlock(std::size_t Size, std::size_t Alignment) noexcept {
  if (Size > SIZE_MAX - Alignment) return nullptr;
  // Mapped with an alignment to spare, then trimmed to an aligned start.
  const std::size_t Span = Size + Alignment;
  void* Raw = ::mmap(nullptr, Span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Raw == MAP_FAILED) return nullptr;
  const auto Start = reinterpret_cast<uintptr_t>(Raw);
  const uintptr_t Aligned = (Start + Alignment - 1) & ~(uintptr_t{Alignment} - 1);
  if (Aligned > Start) ::munmap(Raw, Aligned - Start);
  const uintptr_t Tail = Aligned + Size;
  if (Start + Span > Tail) ::munmap(reinterpret_cast<void*>(Tail), Start + Span - Tail);
  auto* Block = reinterpret_cast<void*>(Aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(Block, Size, MADV_HUGEPAGE);
#endif
  return Block;
}

}  // namespace vemora
