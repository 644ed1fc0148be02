#pragma once
// Recycles memory blocks of 1 to 4 KB on the thread that frees them.
//
// Report objects of that size (views and memos above all) are made and freed by the hundred for
// every prepared page that is built or read back. The general allocator keeps blocks that large
// out of its per-thread caches and sorts and merges them on every free; a block freed here goes on
// a short list of its size and is handed back, still warm in the cache, to the next object of that
// size. Other sizes go to the general allocator. Sanitizer builds use the general allocator alone,
// so that use after free stays detectable.

#include <cstddef>

namespace vemora {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kBlockPooling = false;
#else
inline constexpr bool kBlockPooling = true;
#endif

void* PooledAllocate(std::size_t Size);
// Size must be the size given to PooledAllocate.
void PooledRelease(void* Block, std::size_t Size) noexcept;

// Size bytes mapped at an address that is a multiple of Alignment (a power of two), offered to the
// kernel to back with huge pages where it grants them on request; null when mapping fails. The
// block goes back with munmap(Block, Size).
void* MapAlignedBlock(std::size_t Size, std::size_t Alignment) noexcept;

}  // namespace vemora
