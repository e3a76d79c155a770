#pragma once

#include <cstdlib>
#include <memory>

namespace tavrix::platform {

// A reply of the XCB library, which the caller frees with the C allocator.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> adoptReply(T *reply)
{
    return XcbReply<T>(reply, &std::free);
}

} // namespace tavrix::platform
