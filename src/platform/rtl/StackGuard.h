#pragma once
// How much native stack the calling thread has left. Recursive evaluators (the script engine,
// readers of nested data) call CheckStack at their recursion points, so that input nesting
// deeper than the stack allows ends in an exception instead of reaching the guard page.

#include <cstddef>

namespace vemora {

// Bytes between the current frame and the lowest usable address of this thread's stack, as
// the thread's own stack bounds give it (main thread and worker threads alike).
size_t StackLeft();

// Raises EStackOverflow "Stack overflow" when less than StackReserve() bytes are left.
void CheckStack();

// The reserve kept for what runs between two checks and for unwinding: larger in sanitizer
// builds, whose frames are several times bigger.
size_t StackReserve();

}  // namespace vemora
