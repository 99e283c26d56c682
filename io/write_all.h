// The one write loop: every byte to a descriptor, whatever the kernel takes per call.
#pragma once

#include <cstddef>

/// Writes size bytes to fd, retrying short writes and calls interrupted by a signal.
/// Async-signal-safe (only write and errno), so signal handlers may use it.
/// \return true when every byte was written; false on an error (errno tells which) or when the
///         descriptor takes nothing (errno is then EIO).
bool writeAll(int fd, const void* bytes, size_t size);
